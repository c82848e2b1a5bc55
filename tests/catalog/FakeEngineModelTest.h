#pragma once

// Fixture of the model tests whose activation engine runs on in-memory
// fakes: the catalogue test database, the model, and rows of families whose
// files the fake engine can load.

#include "tests/activation/ActivationTestSupport.h"
#include "tests/catalog/CatalogTestSupport.h"

#include <functional>
#include <string>

namespace Kernova::Test {

class FakeEngineModelTest : public CatalogTest {
protected:
    void SetUp() override
    {
        CatalogTest::SetUp();
        // The model drives the engine its services give it.
        CatalogServices services = servicesWithQueue();
        services.engine = fake.engine.get();
        model = std::make_unique<FontCatalogModel>(services);
    }

    // A hydrated family row whose styles are files the fake engine can load,
    // kept in `folder` of the fake's file system.
    FontItem family(int id, const QString& name, int styles = 1, const std::string& folder = "lib")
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
                fake.font(folder + "/" + name.toStdString() + "-" + std::to_string(s) + ".ttf",
                          {{name.toStdU16String(), (name + QStringLiteral(" %1").arg(s)).toStdU16String(), false}}));
            row.styles.append(st);
        }
        row.filePath = row.styles.value(0).filePath;
        return row;
    }

    void setRows(const QList<FontItem>& rows) { FontCatalogModelTestAccess::setRows(*model, rows); }
    QList<FontItem> rows() { return FontCatalogModelTestAccess::rows(*model); }
    QList<FontItem> held() { return FontCatalogModelTestAccess::allRows(*model); }
    bool active(const QString& path) { return fake.engine->isFontActive(path.toStdString()); }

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
