/*
 * Builds the configuration from the constants in build_settings, decoding each as UTF-8.
 */
#include "core/wechat_auth_config.h"

#include "build_settings.h"

WeChatAuthConfig WeChatAuthConfig::current() {
    return {QString::fromUtf8(build_settings::kWeChatAppId), QString::fromUtf8(build_settings::kWeChatOpenHost),
            QString::fromUtf8(build_settings::kWeChatCallbackHost)};
}
