#pragma once

// Fixture of the view tests: the fake-engine model fixture with lists of
// families and the selection read back by name.

#include "tests/catalog/FakeEngineModelTest.h"

#include <QSignalSpy>

namespace Kernova::Test {

class ViewsTest : public FakeEngineModelTest {
protected:
    // Rows named by `names`, with ids from `firstId` up, as one load gives
    // them (ids are per load).
    QList<FontItem> families(const QStringList& names, int firstId = 1)
    {
        QList<FontItem> list;
        for (int i = 0; i < names.size(); ++i)
            list << family(firstId + i, names.at(i));
        return list;
    }

    QStringList selectedFamilies()
    {
        QStringList out;
        const QList<FontItem> list = rows();
        for (int i = 0; i < list.size(); ++i)
            if (model->isSelected(i))
                out << list.at(i).family;
        return out;
    }
};

}  // namespace Kernova::Test
