/*
 * Answers questions about a catalogue row by looking up the model's roles by name, and passes
 * toggles and recounts on to the model. Without a model, these calls do nothing or return no font;
 * resolving a font file needs no model.
 */
#include "app/ConnectorCatalogLink.h"

#include "catalog/FontCatalogModel.h"
#include "google/GoogleFontResolver.h"

#include <QFileInfo>

QVariant ConnectorCatalogLink::roleValue(int row, const char* roleName) const
{
    // A role name the model lacks gives -1 and so an invalid QVariant, which callers read as an
    // empty string, false or an empty list.
    const int role = m_model->roleNames().key(QByteArray(roleName), -1);
    return role < 0 ? QVariant() : m_model->data(m_model->index(row, 0), role);
}

std::optional<HostCatalogLink::RowFont> ConnectorCatalogLink::fontOfRow(int row, int styleIndex) const
{
    // roleValue uses m_model unchecked, so this test must come first.
    if (!m_model || row < 0 || row >= m_model->rowCount())
        return std::nullopt;
    RowFont font;
    font.family = roleValue(row, "family").toString();
    font.style = roleValue(row, "subfamily").toString();
    font.filePath = roleValue(row, "filePath").toString();
    font.isActivated = roleValue(row, "isActivated").toBool();
    const QVariantList styles = roleValue(row, "styles").toList();
    // With three styles, index 2 takes the last style's file and name, while -1 or 3 keeps the
    // row's own.
    if (styleIndex >= 0 && styleIndex < styles.size()) {
        const QVariantMap style = styles.at(styleIndex).toMap();
        font.filePath = style.value(QStringLiteral("filePath")).toString();
        font.style = style.value(QStringLiteral("styleName")).toString();
    }
    return font;
}

void ConnectorCatalogLink::toggleActivation(int row, int styleIndex)
{
    if (m_model)
        m_model->toggleActivation(row, styleIndex);
}

void ConnectorCatalogLink::updateCategoryCounts()
{
    if (m_model)
        m_model->updateCategoryCounts(true);
}

QString ConnectorCatalogLink::resolveFontFile(const QString& pathOrUrl)
{
    if (QFileInfo(pathOrUrl).isFile())
        return pathOrUrl;
    return Kernova::Google::resolveFontPath(pathOrUrl, QString(), QString(), QString());
}
