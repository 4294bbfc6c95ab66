// Every Qt module the window's files import, directly or through the style's own files. Loaded
// ahead of the window's own types, their plugins are in before the GL driver's loading holds every
// other library's: the types then load beside the driver instead of waiting for it.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Controls.Material.impl
import QtQuick.Layouts
import QtQuick.Window

QtObject {}
