import QtQuick
import Kernova

// One member the catalogue model does not have, spelt as a slip of the
// keyboard would: the linter must refuse it and name it.
Item {
    property int fonts: App.catalogModel.totalCount
    property int misspelt: App.catalogModel.totalCuont
}
