#include "generated_plugin_registrant.h"

#include "platform/platform.h"
#include "platform/window_manager.h"

#include <QMainWindow>

#include <memory>

namespace cadro {

void registerGeneratedPlugins(Platform &platform, QMainWindow &window)
{
    // Facilities with a default implementation are created on first use; those this OS
    // lacks are registered all the same, marked unavailable, so the order stays whole.
    platform.registerFacility(QStringLiteral("deep_links"), true);
    platform.deepLinks();
    platform.registerFacility(QStringLiteral("audio_playback"), true);
    platform.registerFacility(QStringLiteral("file_drop"), true);
    platform.registerFacility(QStringLiteral("window_close_interception"), true);
    platform.registerFacility(QStringLiteral("hot_keys"), true);
    platform.registerFacility(QStringLiteral("notifications"), true);
    platform.registerFacility(QStringLiteral("standard_folders"), true);
    platform.registerFacility(QStringLiteral("analytics"), true);
    platform.registerFacility(QStringLiteral("screen_info"), true);
    platform.registerFacility(QStringLiteral("preferences"), true);
    platform.registerFacility(QStringLiteral("status_icon"), false);
    platform.registerFacility(QStringLiteral("url_launcher"), true);
    platform.registerFacility(QStringLiteral("video_playback"), false);
    platform.registerFacility(QStringLiteral("web_view"), false);
    platform.registerFacility(QStringLiteral("window_manager"), true);
    platform.setWindowManager(std::make_shared<QtWindowManager>(&window));
}

} // namespace cadro
