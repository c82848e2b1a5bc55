#pragma once
// Roles of the catalogue's rows, from the first user role on. The model
// names them as FontCatalogModel::FontIdRole etc.; QML by roleNames().
#include <Qt>

namespace CatalogRoles {
enum Role {
    FontIdRole = Qt::UserRole + 1,  // 257
    FamilyRole,
    SubfamilyRole,
    FormatRole,
    GlyphCountRole,
    IsActivatedRole,
    IsFavoriteRole,
    PreviewTextRole,
    FilePathRole,
    FileUrlRole,
    CategoryRole,
    IsVariableRole,
    IsColorRole,
    FileSizeRole,
    DesignerRole,
    FoundryRole,
    LicenseRole,
    IsSelectedRole,
    StyleCountRole,
    StylesRole,
    IsGoogleRole,
    CasingRole,
    SourceOriginRole,
    IsDownloadedRole,
    IsActivationPendingRole,
    ClassificationRole,
    ClassificationNameRole,
    PropWeightRole,
    PropWidthRole,
    PropXHeightRole,
    PropContrastRole,
    PropCaseRole,
    IsMonospaceRole,
    IsSystemRole,
    IsProtectedRole,
    UseCountRole,
    LastUsedTimeRole,
    LastUsedTextRole,
    PrimaryScriptRole,
    NativeSampleTextRole,
    ScriptsRole,
    VersionRole,
    LastModifiedRole,
    TimedExpiresAtRole,
    IsTimedRole,  // 301
    LicenseCategoryRole,
};
}  // namespace CatalogRoles
