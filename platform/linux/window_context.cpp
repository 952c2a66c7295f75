// Building the window's context, the window icon from the embedded PNG, and the 8 MiB thread.
#include "platform/linux/window_context.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "platform/linux/bridge_script.h"

namespace zuvo::platform {

// The PNG bytes and their length are defined outside this file; load_window_icon hands both to the
// loader in a single write.
extern const unsigned char window_icon_png[];  // generated from platform/linux/icon/zuvo-icon.png
extern const std::size_t window_icon_png_size;

namespace {

// 8 * 1024 * 1024 = 8,388,608 bytes, the stack size requested for the thread that runs
// build_app_context.
constexpr std::size_t kContextStack = 8 * 1024 * 1024;

// The icon, or none: a damaged icon costs the window its icon and nothing else.
std::unique_ptr<GdkPixbuf, PixbufUnref> load_window_icon() {
  // A loader that cannot be made for "png" means no icon, not a failed context.
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  if (loader == nullptr) return nullptr;
  GError* error = nullptr;
  GdkPixbuf* pixbuf = nullptr;
  // The close runs only when the write succeeded; the close finishes decoding, so an image cut
  // short can fail there and leave `error` set even though the write was accepted.
  if (gdk_pixbuf_loader_write(loader, window_icon_png, window_icon_png_size, &error) &&
      gdk_pixbuf_loader_close(loader, &error)) {
    pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
    // The pixbuf belongs to the loader, which is unreferenced below; this extra reference keeps it
    // alive for the returned unique_ptr, whose PixbufUnref drops it.
    if (pixbuf != nullptr) g_object_ref(pixbuf);
  } else {
    // After a failed write the loader is still closed, with no error slot, so the error kept is
    // the one from the write.
    gdk_pixbuf_loader_close(loader, nullptr);
  }
  // Reached on success and failure alike: the message is printed and freed, and the function still
  // returns, with or without a pixbuf.
  if (error != nullptr) {
    std::fprintf(stderr, "[zuvo] the window icon could not be read: %s\n", error->message);
    g_error_free(error);
  }
  g_object_unref(loader);
  return std::unique_ptr<GdkPixbuf, PixbufUnref>(pixbuf);
}

// In a debug build only, ZUVO_DEV_SERVER=1 shows the page of the development server instead of
// the embedded files; a release build has no such road.
std::string start_url() {
#ifdef ZUVO_DEV_SERVER_ALLOWED
  const char* dev = std::getenv("ZUVO_DEV_SERVER");
  // Only the exact value "1" selects the development server; any other value, or none, falls
  // through to the embedded page.
  if (dev != nullptr && std::string_view(dev) == "1") return "http://localhost:5181/";
#endif
  return std::string(kAppOrigin) + "/index.html";
}

}  // namespace

void PixbufUnref::operator()(GdkPixbuf* pixbuf) const {
  if (pixbuf != nullptr) g_object_unref(pixbuf);
}

std::expected<AppContext, std::string> build_app_context(std::span<const EmbeddedFile> files, const std::string& key) {
  // An empty table is refused before any script, file set or icon is made.
  if (files.empty()) return std::unexpected(std::string("the table of embedded web files is empty"));
  AppContext context;
  context.start_url = start_url();
  // The bridge script must be stored first: the next statement reads context.bridge_script twice,
  // for WebFiles and for the content security policy.
  context.bridge_script = window_bridge_script(key);
  context.files = std::make_unique<WebFiles>(files, context.bridge_script,
                                             content_security_policy(kWindowBridgeOrigin, context.bridge_script));
  // A null icon leaves the build successful; only the window loses its icon.
  context.icon = load_window_icon();
  return context;
}

std::expected<AppContext, ContextFailure> build_app_context_on_thread(std::span<const EmbeddedFile> files,
                                                                      const std::string& key) {
  struct Job {
    std::span<const EmbeddedFile> files;
    // Held by pointer because the caller's string stays alive until the join below.
    const std::string* key;
    // Starts as an error, so the Job never holds a default-built context.
    std::expected<AppContext, std::string> result = std::unexpected(std::string("the context was not built"));
  } job{files, &key};

  pthread_attr_t attributes;
  // Failing to set up attributes is reported like failing to create the thread: no_thread true,
  // empty detail.
  if (pthread_attr_init(&attributes) != 0) return std::unexpected(ContextFailure{true, {}});
  pthread_t thread{};
  // `created` holds the stack-size result first and then pthread_create's, so the single check
  // after destroying the attributes covers both.
  int created = pthread_attr_setstacksize(&attributes, kContextStack);
  if (created == 0) {
    created = pthread_create(
        &thread, &attributes,
        [](void* raw) -> void* {
          auto* work = static_cast<Job*>(raw);
          // Catching here turns a std::exception into the error text instead of letting it leave
          // the thread function, which would end the process.
          try {
            work->result = build_app_context(work->files, *work->key);
          } catch (const std::exception& failure) {
            work->result = std::unexpected(std::string(failure.what()));
          }
          return nullptr;
        },
        &job);
  }
  // Destroyed on every path once initialised, whether or not the thread was created.
  pthread_attr_destroy(&attributes);
  if (created != 0) return std::unexpected(ContextFailure{true, {}});
  // The join must come before reading `job`, which lives in this frame; it also makes the thread's
  // write to `result` visible here.
  pthread_join(thread, nullptr);
  // A build that ran but failed: no_thread false, with the builder's message as detail.
  if (!job.result) return std::unexpected(ContextFailure{false, job.result.error()});
  return std::move(*job.result);
}

}  // namespace zuvo::platform
