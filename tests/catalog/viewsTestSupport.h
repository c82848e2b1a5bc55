#pragma once

// Fixture of the view tests: the catalogue test database and a model whose
// activation engine runs on in-memory fakes.

#include "tests/activation/ActivationTestSupport.h"
#include "tests/catalog/CatalogTestSupport.h"

#include <QSignalSpy>

namespace Kernova::Test {

class ViewsTest : public CatalogTest {
protected:
    void SetUp() override
    {
        CatalogTest::SetUp();
        model = makeModel();
        model->setActivationEngine(fake.engine.get());
    }

    // A hydrated family row whose styles are files the fake engine can load.
    FontItem family(int id, const QString& name, int styles = 1)
    {
        FontItem row;
        row.familyId = id;
        row.family = name;
        row.hydrated = true;
        row.styleCount = styles;
        for (int s = 0; s < styles; ++s) {
            FontStyleItem st;
            st.styleName = QStringLiteral("Style %1").arg(s);
            st.filePath = QString::fromStdString(
                fake.font("lib/" + name.toStdString() + "-" + std::to_string(s) + ".ttf",
                          {{name.toStdU16String(), (name + QStringLiteral(" %1").arg(s)).toStdU16String(), false}}));
            row.styles.append(st);
        }
        row.filePath = row.styles.value(0).filePath;
        return row;
    }

    // Rows named by `names`, with ids from `firstId` up, as one load gives
    // them (ids are per load).
    QList<FontItem> families(const QStringList& names, int firstId = 1)
    {
        QList<FontItem> list;
        for (int i = 0; i < names.size(); ++i)
            list << family(firstId + i, names.at(i));
        return list;
    }

    void setRows(const QList<FontItem>& rows) { FontCatalogModelTestAccess::setRows(*model, rows); }
    QList<FontItem> rows() { return FontCatalogModelTestAccess::rows(*model); }

    QStringList selectedFamilies()
    {
        QStringList out;
        const QList<FontItem> list = rows();
        for (int i = 0; i < list.size(); ++i)
            if (model->isSelected(i))
                out << list.at(i).family;
        return out;
    }

    // Runs the pool tasks and delivers their results until `done` holds.
    bool settle(const std::function<bool()>& done, int timeoutMs = 5000)
    {
        return waitUntil(
            [&] {
                tasks.runAll();
                return done();
            },
            timeoutMs);
    }

    FakeEngine fake;
    std::unique_ptr<FontCatalogModel> model;
};

}  // namespace Kernova::Test
