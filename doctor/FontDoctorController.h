#pragma once

#include <QObject>

class FontCatalogModel;

// The font doctor's controller, exposed to QML as "doctorCtrl".
//
// Stand-in until the font doctor lands: it has no heal worker and scans
// nothing.
class FontDoctorController : public QObject {
    Q_OBJECT
public:
    explicit FontDoctorController(QObject* parent = nullptr);

    void setCatalogModel(FontCatalogModel* model);

signals:
    void actionCompleted(const QString& message, bool success);

private:
    FontCatalogModel* m_model = nullptr;
};
