/*
 * Puts scene graph defaults into the process environment; a variable already set, even to an empty
 * value, is kept.
 */
#include "app/scene_graph_settings.h"

#include <QtCore/QByteArray>

namespace {

void setUnlessSet(const char *name, const QByteArray &value) {
    if (!qEnvironmentVariableIsSet(name)) qputenv(name, value);
}

}  // namespace

void applySceneGraphSettings() {
    setUnlessSet("QSG_ATLAS_WIDTH", "512");
    setUnlessSet("QSG_ATLAS_HEIGHT", "512");
    setUnlessSet("QML_DISABLE_DISTANCEFIELD", "1");
}
