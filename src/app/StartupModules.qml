// The Qt modules the first frame's files import. Loaded ahead of the window's own types, their
// plugins are in before the GL driver's loading holds every other library's.
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

QtObject {}
