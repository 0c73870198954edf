// Registration of the embedded resources of app_core.
#include "resources/app_resources.h"

#include <QtGlobal>

void initAppResources() {
  Q_INIT_RESOURCE(app);
  Q_INIT_RESOURCE(app_translations);
  Q_INIT_RESOURCE(app_edition);
  Q_INIT_RESOURCE(app_icons);
}
