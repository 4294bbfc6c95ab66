#include "app/scene_graph_settings.h"

#include <QtCore/QByteArray>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace scene_graph_settings_test {

// The environment's value of each setting, put back after the test.
class SceneGraphSettings : public ::testing::Test {
protected:
    static constexpr const char *kNames[] = {"QSG_ATLAS_WIDTH", "QSG_ATLAS_HEIGHT", "QML_DISABLE_DISTANCEFIELD"};
    void SetUp() override {
        for (const char *name : kNames) {
            saved.push_back(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
            qunsetenv(name);
        }
    }
    void TearDown() override {
        for (std::size_t i = 0; i < saved.size(); ++i) {
            if (saved[i])
                qputenv(kNames[i], *saved[i]);
            else
                qunsetenv(kNames[i]);
        }
    }
    std::vector<std::optional<QByteArray>> saved;
};

// Glyphs rasterised by the font engine rather than made as distance fields, and a small atlas for
// the few small images; a value the environment already holds stands.
TEST_F(SceneGraphSettings, GlyphsAreRasterisedAndTheImageAtlasIsSmallUnlessTheEnvironmentSaysOtherwise) {
    applySceneGraphSettings();
    EXPECT_EQ(qgetenv("QML_DISABLE_DISTANCEFIELD"), "1");
    EXPECT_EQ(qgetenv("QSG_ATLAS_WIDTH"), "512");
    EXPECT_EQ(qgetenv("QSG_ATLAS_HEIGHT"), "512");

    qputenv("QML_DISABLE_DISTANCEFIELD", "0");
    qputenv("QSG_ATLAS_WIDTH", "1024");
    applySceneGraphSettings();
    EXPECT_EQ(qgetenv("QML_DISABLE_DISTANCEFIELD"), "0");
    EXPECT_EQ(qgetenv("QSG_ATLAS_WIDTH"), "1024");
}

}  // namespace scene_graph_settings_test
