#include "doctor/FontDoctorController.h"

FontDoctorController::FontDoctorController(QObject* parent) : QObject(parent) {}

void FontDoctorController::setCatalogModel(FontCatalogModel* model)
{
    m_model = model;
}
