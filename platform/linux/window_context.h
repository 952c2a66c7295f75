// The application context the window is built from: product, window settings, the served page
// with its bridge script and content policy, and the window icon. Built once, on a thread of its
// own with an 8 MiB stack, before the window exists.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>

#include "platform/linux/web_files.h"
#include "platform/platform.h"

typedef struct _GdkPixbuf GdkPixbuf;

namespace zuvo::platform {

struct WindowSettings {
  std::string label = "main";
  std::string title = "زُوفُو";
  int width = 1366;  // normal size of the content area, centred on the screen
  int height = 768;
  int min_width = 1100;
  int min_height = 680;
  bool maximized = true;
  bool resizable = true;
};

struct PixbufUnref {
  void operator()(GdkPixbuf* pixbuf) const;
};

struct AppContext {
  std::string product_name = "Zuvo";
  std::string version = "0.1.0";
  std::string identifier = "ly.zuvo.desktop";
  WindowSettings window;
  std::string start_url;      // the page the window opens
  std::string bridge_script;  // also injected as a user script when a development server is used
  std::unique_ptr<WebFiles> files;
  std::unique_ptr<GdkPixbuf, PixbufUnref> icon;  // none when the embedded icon cannot be read
};

// The custom scheme and host of the page; its origin is the application's own.
inline constexpr std::string_view kAppScheme = "zuvo";
inline constexpr std::string_view kAppOrigin = "zuvo://app";
// The loopback origin named in the policy's connect-src: where a posting bridge would go. The
// window's bridge is the message handler, which the policy does not govern.
inline constexpr std::string_view kWindowBridgeOrigin = "http://ipc.localhost";

// Builds the context on the calling thread; the error names what failed.
std::expected<AppContext, std::string> build_app_context(std::span<const EmbeddedFile> files, const std::string& key);

struct ContextFailure {
  bool no_thread = false;  // the 8 MiB thread could not be created
  std::string detail;
};

// Runs build_app_context on a new thread with an 8 MiB stack and waits for it.
std::expected<AppContext, ContextFailure> build_app_context_on_thread(std::span<const EmbeddedFile> files,
                                                                      const std::string& key);

}  // namespace zuvo::platform
