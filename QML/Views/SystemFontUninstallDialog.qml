import QtQuick

// Placeholder until the view itself lands.
ViewPlaceholder {
    viewName: "SystemFontUninstallDialog"
    signal uninstalled(int row, string family, bool doBackup, string backupDir)
    function openForFont(row, family, hasCopy, libraryPath) { show("openForFont", arguments) }
}
