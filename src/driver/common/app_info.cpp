/*
 * Supplies the driver's organisation and application names and hands both to QCoreApplication on
 * construction, so that Qt classes which fall back on the application's names, such as a default
 * QSettings, find them.
 */
#include "common/app_info.h"

#include <QCoreApplication>
#include <QString>

namespace ts::driver {

app_info::app_info() : organization_("Lirak"), application_("tessel_driver") {
  QCoreApplication::setOrganizationName(QString::fromStdString(organization_));
  QCoreApplication::setApplicationName(QString::fromStdString(application_));
}

std::string app_info::organization_name() const { return organization_; }
std::string app_info::application_name() const { return application_; }

std::unique_ptr<app_info_base> get_app_info_component() { return std::make_unique<app_info>(); }

}  // namespace ts::driver
