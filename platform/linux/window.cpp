// The window: a GTK window holding a WebKitGTK view that shows the embedded page on the zuvo://
// scheme, with the bridge as the script message handler "zuvo". Start-up: key, context on its
// 8 MiB thread, the window built, then the loop; the start-up hook runs when the loop first runs,
// and only then is the page loaded, so no call can come before the hook has returned.
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/linux/bridge_call.h"
#include "platform/linux/bridge_key.h"
#include "platform/linux/bridge_script.h"
#include "platform/linux/context_menu.h"
#include "platform/linux/refusal_log.h"
#include "platform/linux/window_context.h"
#include "platform/platform.h"

namespace zuvo::platform {
namespace {

constexpr int kBuildFailed = 101;

struct WindowShell {
  ShellConfig config;
  std::string key;
  AppContext context;
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  RefusalLog refusals;      // touched only on the GTK main thread
  guint refusal_ticks = 0;  // the timer that ends a stretch of refusals; 0 while none is open
};

// Runs `task` on the GTK main thread: at once when called there, else from the loop.
void post_to_main(std::function<void()> task) {
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(task)),
      [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

// ---------------------------------------------------------------- replies to the page

void send_reply(WebKitScriptMessageReply* reply, JSCContext* context, const std::string& text) {
  GBytes* bytes = g_bytes_new(text.data(), text.size());
  JSCValue* value = jsc_value_new_string_from_bytes(context, bytes);
  webkit_script_message_reply_return_value(reply, value);
  g_object_unref(value);
  g_bytes_unref(bytes);
}

// One page call's reply: answered once, from any thread; the WebKit objects are touched only on
// the main thread. The reply text is "+" or "-" (resolve or reject) followed by the JSON text.
class PendingReply : public std::enable_shared_from_this<PendingReply> {
 public:
  PendingReply(WebKitScriptMessageReply* reply, JSCContext* context)
      : reply_(webkit_script_message_reply_ref(reply)), context_(JSC_CONTEXT(g_object_ref(context))) {}

  ~PendingReply() {
    WebKitScriptMessageReply* reply = reply_;
    JSCContext* context = context_;
    std::optional<std::string> last_word;
    if (!answered_) last_word = "-" + json_string("the call ended without an answer");
    post_to_main([reply, context, last_word] {
      if (last_word) send_reply(reply, context, *last_word);
      webkit_script_message_reply_unref(reply);
      g_object_unref(context);
    });
  }

  void answer(bool ok, std::string json) {
    if (answered_.exchange(true)) return;
    post_to_main([self = shared_from_this(), text = (ok ? "+" : "-") + json] {
      send_reply(self->reply_, self->context_, text);
    });
  }

 private:
  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
  std::atomic<bool> answered_{false};
};

std::optional<std::string> string_property(JSCValue* object, const char* name) {
  if (!jsc_value_is_object(object)) return std::nullopt;
  JSCValue* value = jsc_value_object_get_property(object, name);
  std::optional<std::string> text;
  if (value != nullptr && jsc_value_is_string(value)) {
    gchar* raw = jsc_value_to_string(value);
    text = raw;
    g_free(raw);
  }
  if (value != nullptr) g_object_unref(value);
  return text;
}

// Ticks the refusals once a second while a stretch is open, so that an idle window never wakes.
void tick_refusals(WindowShell& shell) {
  if (shell.refusal_ticks != 0) return;
  shell.refusal_ticks = g_timeout_add_seconds(
      1,
      [](gpointer data) -> gboolean {
        auto* shell = static_cast<WindowShell*>(data);
        if (shell->refusals.tick(RefusalLog::Clock::now())) return G_SOURCE_CONTINUE;
        shell->refusal_ticks = 0;
        return G_SOURCE_REMOVE;
      },
      &shell);
}

gboolean on_bridge_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                           gpointer data) {
  auto* shell = static_cast<WindowShell*>(data);
  std::optional<std::string> key = string_property(message, "key");
  if (!key || !bridge_key_matches(*key, shell->key)) {
    shell->refusals.refused(RefusalLog::Clock::now());
    tick_refusals(*shell);
    // Dropped: the handler never sees it and no answer is sent (WebKit settles the page's promise
    // with undefined once the unused reply is released).
    return TRUE;
  }
  shell->refusals.accepted();
  std::optional<std::string> name = string_property(message, "cmd");
  std::optional<std::string> args = string_property(message, "args");
  if (!name || !args) {
    std::fputs("[zuvo] bridge: dropped a call without a command name or arguments\n", stderr);
    return TRUE;
  }
  auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(message));
  Responder respond = [pending](bool ok, std::string json) { pending->answer(ok, std::move(json)); };
  deliver_call(shell->config.command_handler,
               BridgeCall{std::move(*name), std::move(*args), false, std::move(respond)});
  return TRUE;
}

// ---------------------------------------------------------------- the page on zuvo://app/

void on_app_request(WebKitURISchemeRequest* request, gpointer data) {
  auto* shell = static_cast<WindowShell*>(data);
  std::string_view uri = webkit_uri_scheme_request_get_uri(request);
  std::string origin(kAppOrigin);
  if (uri != origin && !uri.starts_with(origin + "/")) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "only zuvo://app/ is served");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  WebResponse file = shell->context.files->serve(webkit_uri_scheme_request_get_path(request));
  auto* body = new std::string(std::move(file.body));
  GBytes* bytes = g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer owned) { delete static_cast<std::string*>(owned); }, body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(file.status), nullptr);
  std::string_view type = file.content_type;
  std::string mime(type.substr(0, type.find(';')));
  if (!mime.empty()) webkit_uri_scheme_response_set_content_type(response, mime.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  if (!file.content_type.empty()) soup_message_headers_replace(headers, "Content-Type", file.content_type.c_str());
  if (!file.csp.empty()) soup_message_headers_replace(headers, "Content-Security-Policy", file.csp.c_str());
  soup_message_headers_replace(headers, "X-Content-Type-Options", "nosniff");
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

// Navigation stays on the page's own origin; no other window is ever opened.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
  auto* shell = static_cast<WindowShell*>(data);
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    std::string_view uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    std::string_view start = shell->context.start_url;
    std::string_view own_origin = start.substr(0, start.find('/', start.find("//") + 2));
    if (uri == own_origin || uri.starts_with(std::string(own_origin) + "/")) return FALSE;
  }
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer) {
  if (!g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) &&
      !g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE)) {
    std::fprintf(stderr, "[zuvo] the page could not be loaded: %s: %s\n", uri, error->message);
  }
  return FALSE;
}

void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer) {
  std::fprintf(stderr, "[zuvo] the web view's process ended (%s)\n",
               reason == WEBKIT_WEB_PROCESS_CRASHED ? "crashed" : "terminated");
}

// The engine's own menu is replaced: editing actions in a field, labelled in Arabic, with the
// engine's enabled states (no Cut without a selection); no menu anywhere else.
gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult* hit, gpointer) {
  std::vector<WebKitContextMenuAction> offered;
  std::vector<bool> enabled;
  for (GList* item = webkit_context_menu_get_items(menu); item != nullptr; item = item->next) {
    auto* entry = WEBKIT_CONTEXT_MENU_ITEM(item->data);
    GAction* action = webkit_context_menu_item_get_gaction(entry);
    offered.push_back(webkit_context_menu_item_get_stock_action(entry));
    enabled.push_back(action == nullptr || g_action_get_enabled(action));
  }
  std::vector<MenuEntry> kept = kept_menu_entries(offered, webkit_hit_test_result_context_is_editable(hit));
  if (kept.empty()) return TRUE;  // handled: nothing is shown
  webkit_context_menu_remove_all(menu);
  for (const MenuEntry& entry : kept) {
    std::string label(entry.label);
    WebKitContextMenuItem* item =
        webkit_context_menu_item_new_from_stock_action_with_label(entry.action, label.c_str());
    size_t at = static_cast<size_t>(std::find(offered.begin(), offered.end(), entry.action) - offered.begin());
    GAction* action = webkit_context_menu_item_get_gaction(item);
    if (G_IS_SIMPLE_ACTION(action)) g_simple_action_set_enabled(G_SIMPLE_ACTION(action), enabled[at]);
    webkit_context_menu_append(menu, item);
  }
  return FALSE;
}

// ---------------------------------------------------------------- building

std::string app_folder(const char* base, const AppContext& context) {
  gchar* path = g_build_filename(base, context.identifier.c_str(), "webview", nullptr);
  std::string out = path;
  g_free(path);
  return out;
}

WebKitWebView* build_web_view(WindowShell& shell) {
  // Persistent data (the page's local storage among it) is kept from run to run.
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
      "base-data-directory", app_folder(g_get_user_data_dir(), shell.context).c_str(), "base-cache-directory",
      app_folder(g_get_user_cache_dir(), shell.context).c_str(), nullptr);
  WebKitWebContext* web_context = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  webkit_web_context_set_cache_model(web_context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);

  std::string scheme(kAppScheme);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
  webkit_web_context_register_uri_scheme(web_context, scheme.c_str(), on_app_request, &shell, nullptr);

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  std::string handler(kBridgeHandlerName);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, handler.c_str(), nullptr);
  g_signal_connect(content, ("script-message-with-reply-received::" + handler).c_str(), G_CALLBACK(on_bridge_message),
                   &shell);
  if (!shell.context.start_url.starts_with(kAppOrigin)) {
    // A development server's page has no bridge script of ours in it: add it as a user script.
    WebKitUserScript* script =
        webkit_user_script_new(shell.context.bridge_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
  }

  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_javascript(settings, TRUE);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_default_charset(settings, "utf-8");

  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context, "user-content-manager",
                                            content, "settings", settings, nullptr));
  g_object_unref(settings);
  g_object_unref(content);
  g_object_unref(web_context);
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), &shell);
  g_signal_connect(view, "load-failed", G_CALLBACK(on_load_failed), nullptr);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), nullptr);
  g_signal_connect(view, "context-menu", G_CALLBACK(on_context_menu), nullptr);
  return view;
}

std::expected<void, std::string> build_application(WindowShell& shell) {
  if (!display_available()) return std::unexpected(std::string("no display could be opened"));
  // The program speaks Arabic whatever the session's locale: its own widgets (the edit menu among
  // them) run right to left.
  gtk_widget_set_default_direction(GTK_TEXT_DIR_RTL);
  const WindowSettings& settings = shell.context.window;
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_widget_set_name(window, settings.label.c_str());
  gtk_window_set_role(GTK_WINDOW(window), settings.label.c_str());
  gtk_window_set_title(GTK_WINDOW(window), settings.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window), settings.width, settings.height);
  gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
  gtk_window_set_resizable(GTK_WINDOW(window), settings.resizable);
  GdkGeometry hints{};
  hints.min_width = settings.min_width;
  hints.min_height = settings.min_height;
  gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &hints, GDK_HINT_MIN_SIZE);
  if (shell.context.icon) gtk_window_set_icon(GTK_WINDOW(window), shell.context.icon.get());
  if (settings.maximized) gtk_window_maximize(GTK_WINDOW(window));
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  shell.view = build_web_view(shell);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(shell.view));
  shell.window = window;
  return {};
}

// The loop is running: the start-up hook first (a failure inside it ends the process), then the
// window appears and the page loads.
gboolean on_loop_started(gpointer data) {
  auto* shell = static_cast<WindowShell*>(data);
  if (shell->config.startup_hook) shell->config.startup_hook();
  gtk_widget_show_all(shell->window);
  gtk_window_present(GTK_WINDOW(shell->window));
  webkit_web_view_load_uri(shell->view, shell->context.start_url.c_str());
  return G_SOURCE_REMOVE;
}

}  // namespace

int run_window(ShellConfig config) {
  g_set_prgname("zuvo");
  auto shell = std::make_unique<WindowShell>();
  shell->key = new_bridge_key();
  shell->config = std::move(config);

  auto context = build_app_context_on_thread(shell->config.files, shell->key);
  if (!context) {
    if (context.error().no_thread) {
      std::fputs("[zuvo] unable to create thread with 8MiB stack\n", stderr);
    } else {
      std::fprintf(stderr, "[zuvo] the generated context failed during its creation: %s\n",
                   context.error().detail.c_str());
    }
    return kBuildFailed;
  }
  shell->context = std::move(*context);

  if (auto built = build_application(*shell); !built) {
    std::fprintf(stderr, "[zuvo] error while running Zuvo: %s\n", built.error().c_str());
    return kBuildFailed;
  }
  g_idle_add_full(G_PRIORITY_HIGH, on_loop_started, shell.get(), nullptr);
  // Asked to stop (a session ending, a kill): close like the window's close button.
  for (int signal_number : {SIGINT, SIGTERM}) {
    g_unix_signal_add(
        signal_number,
        [](gpointer) -> gboolean {
          gtk_main_quit();
          return G_SOURCE_REMOVE;
        },
        nullptr);
  }
  gtk_main();
  if (shell->refusal_ticks != 0) g_source_remove(shell->refusal_ticks);
  shell->refusals.flush();
  return 0;
}

}  // namespace zuvo::platform
