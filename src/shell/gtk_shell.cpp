#include "shell/gtk_shell.h"

#include <fcntl.h>
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <jsc/jsc.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <iostream>
#include <thread>
#include <utility>

#include "core/diagnostics.h"
#include "core/font_scheme.h"
#include "core/paths.h"
#include "shell/mailbox.h"
#include "shell/routing.h"

namespace lumara {

namespace {

constexpr const char* kCommandHandler = "lumara";
constexpr const char* kWindowHandler = "lumaraWindow";

std::thread::id g_main_thread;
// Set when a WebDriver started the program (it hands the program the address of the
// inspector server it will connect to); only then may a remote automation session
// take the web view over.
bool g_automation = false;

bool on_main_thread() {
  return std::this_thread::get_id() == g_main_thread;
}

// Runs `fn` on the main loop: at once when already there, otherwise queued. Not
// g_main_context_invoke: from a worker it may run the function right there
// whenever the main thread happens to have released the context.
void on_main(std::function<void()> fn) {
  if (on_main_thread()) return fn();
  auto* box = new std::function<void()>(std::move(fn));
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      box, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

// An in-flight reply to the page: the WebKit reply object and the script context
// the answer is built in. Created and answered on the main thread.
struct PendingReply {
  WebKitScriptMessageReply* reply;
  JSCContext* context;

  PendingReply(WebKitScriptMessageReply* r, JSCContext* c)
      : reply(webkit_script_message_reply_ref(r)), context(JSC_CONTEXT(g_object_ref(c))) {}
  ~PendingReply() {
    webkit_script_message_reply_unref(reply);
    g_object_unref(context);
  }
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;

  // Sent as JSON text, which the page's side turns back into a value (kReplyShim):
  // a value handed over as such crosses to the web process as a hash map and loses
  // its key order, and the order of result fields is part of the interface.
  void value(const Json& json) { json_text(to_script_json(json)); }
  void json_text(const std::string& text) {
    JSCValue* value = jsc_value_new_string(context, text.c_str());
    webkit_script_message_reply_return_value(reply, value);
    g_object_unref(value);
  }
  void refuse(const std::string& text) {
    webkit_script_message_reply_return_error_message(reply, text.c_str());
  }
};

// Runs in every frame before the page's own scripts: replies of the message
// handlers resolve with the parsed value rather than its JSON text. It patches the
// handlers' prototype: a handler object is a wrapper the engine may drop and make
// anew, and a property set on it would go with it. Every handler with replies on
// this page is one of ours, and all of them answer JSON text.
constexpr const char* kReplyShim = R"js((() => {
  const handlers = window.webkit && window.webkit.messageHandlers;
  const handler = handlers && handlers.lumara;
  if (!handler) return;
  const proto = Object.getPrototypeOf(handler);
  const send = proto.postMessage;
  Object.defineProperty(proto, "postMessage", {
    value: function postMessage(message) {
      const answer = send.call(this, message);
      return answer && typeof answer.then === "function" ? answer.then((text) => JSON.parse(text)) : answer;
    },
    writable: false,
    configurable: false,
  });
})();)js";

std::optional<Json> message_json(JSCValue* value) {
  char* text = jsc_value_to_json(value, 0);
  if (text == nullptr) return std::nullopt;
  Json json = Json::parse(text, nullptr, false);
  g_free(text);
  if (json.is_discarded()) return std::nullopt;
  return json;
}

// A GPU that WebKit can render with shows as a DRM render node.
bool has_render_node() {
  // Looked up once: the shell asks before GTK starts and again for WebKit's settings.
  static const bool found = [] {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec)) {
      if (entry.path().filename().string().starts_with("renderD")) return true;
    }
    return false;
  }();
  return found;
}

// Without a GPU nothing here draws with GL (see build_context), yet GTK's display
// set-up loads Mesa's software driver, with its LLVM, into this process first thing.
// With GTK's GL off the document began loading some 30-55 ms sooner. (WebKit's DMA-BUF
// renderer, turned off as well, saved a little more but made a mushaf page turn 40 ms
// slower.) The switch is for this process and WebKit's own processes: programs opened
// for the user start without it. A value the user set stays.
bool g_gtk_gl_turned_off = false;

void turn_off_gtk_gl_without_gpu() {
  if (has_render_node() || g_getenv("GDK_GL") != nullptr) return;
  g_setenv("GDK_GL", "disable", TRUE);
  g_gtk_gl_turned_off = true;
}

void log_error(const std::string& what, const GError* error) {
  std::cerr << what << ": " << (error != nullptr ? error->message : "unknown error") << '\n';
}

// The folder of web-process modules: "web-extensions" beside the executable (the
// build tree, where test programs get a link of that name), else the installed
// <prefix>/lib/lumara/web-extensions beside <prefix>/bin. No build path is compiled in.
std::string web_extensions_dir() {
  const auto exe = executable_path();
  if (exe.empty()) return {};
  std::error_code ec;
  const auto beside = exe.parent_path() / "web-extensions";
  if (std::filesystem::is_directory(beside, ec)) return beside.string();
  const auto installed =
      (exe.parent_path().parent_path() / "lib" / "lumara" / "web-extensions").lexically_normal();
  if (std::filesystem::is_directory(installed, ec)) return installed.string();
  return {};
}

}  // namespace

WindowConfig default_window_config() {
  WindowConfig config;
  config.label = "main";
  config.title = "Lumara";
  config.width = 1280;
  config.height = 860;
  config.min_width = 390;
  config.min_height = 600;
  config.version = LUMARA_VERSION;
  // The page talks to the core through WebKit's message handlers, never over the network:
  // connect-src is its own origin only. Mushaf page fonts come from the mushaf scheme.
  config.content_security_policy =
      "default-src 'self'; img-src 'self' data:; font-src 'self' mushaf: http://mushaf.localhost; "
      "style-src 'self' 'unsafe-inline'; connect-src 'self'; media-src 'self' blob:";
  return config;
}

struct GtkShell::Impl {
  WindowConfig config;
  const Bridge* bridge = nullptr;
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  WebKitWebContext* context = nullptr;
  WebKitUserContentManager* content = nullptr;
  WebKitSettings* settings = nullptr;
  GtkWidget* notice = nullptr;  // "view restarted", over the top of the page
  guint notice_timer = 0;
  bool fullscreen = false;
  // Events waiting for the page (shell/mailbox.h), and how many scripts of events the page
  // has not finished yet.
  EventMailbox mailbox;
  int event_scripts_running = 0;
  // This object for callbacks that may come after it is gone (then null).
  std::shared_ptr<Impl*> self = std::make_shared<Impl*>(this);
  // Web process ends that were not asked for, in a row (none for a minute ends a row).
  int crashes = 0;
  std::chrono::steady_clock::time_point last_crash{};

  explicit Impl(WindowConfig c) : config(std::move(c)) {}
  ~Impl();

  void build_context();
  WebKitWebView* make_view(bool automated);
  void on_command(JSCValue* value, WebKitScriptMessageReply* reply);
  void on_window_op(JSCValue* value, WebKitScriptMessageReply* reply);
  bool decide(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type);
  void open_external(const std::string& uri);
  void on_web_process_ended(WebKitWebProcessTerminationReason reason);
  void show_notice(const char* text);
  void evaluate(const std::string& script);
  void deliver_events(bool before_other);
};

// After this many ends of the web process in a row the view is not loaded again.
constexpr int kMaxRestarts = 3;
constexpr auto kCrashRowGap = std::chrono::seconds(60);

// The web process ended (killed, out of memory, or crashed on a message). The window
// would otherwise keep its last image for ever with nothing working: the document is
// loaded again, and it opens where the user was (the last place read is stored as they
// read). A short notice says what happened. After kMaxRestarts in a row it stops and
// says so in a native dialog instead of looping.
void GtkShell::Impl::on_web_process_ended(WebKitWebProcessTerminationReason reason) {
  if (view == nullptr || window == nullptr) return;
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;  // our own doing
  const auto now = std::chrono::steady_clock::now();
  if (now - last_crash > kCrashRowGap) crashes = 0;
  last_crash = now;
  ++crashes;
  std::cerr << "the view's web process ended ("
            << (reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "out of memory" : "crashed")
            << "); " << (crashes <= kMaxRestarts ? "loading it again" : "giving up") << std::endl;
  if (crashes <= kMaxRestarts) {
    webkit_web_view_load_uri(view, std::string(kStartUri).c_str());
    show_notice("The view stopped working and was restarted.");
    return;
  }
  GtkWidget* dialog =
      gtk_message_dialog_new(GTK_WINDOW(window), GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR,
                             GTK_BUTTONS_CLOSE, "The view keeps stopping");
  gtk_message_dialog_format_secondary_text(
      GTK_MESSAGE_DIALOG(dialog),
      "Lumara's view stopped working %d times in a row and was not restarted again. Close "
      "Lumara and start it again. Nothing you saved is lost.",
      crashes);
  gtk_window_set_title(GTK_WINDOW(dialog), "Lumara: the view keeps stopping");
  g_signal_connect(dialog, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
  gtk_widget_show_all(dialog);
}

void GtkShell::Impl::show_notice(const char* text) {
  if (notice == nullptr) return;
  gtk_label_set_text(GTK_LABEL(gtk_bin_get_child(GTK_BIN(notice))), text);
  gtk_widget_show(notice);
  if (notice_timer != 0) g_source_remove(notice_timer);
  notice_timer = g_timeout_add_seconds(
      5,
      +[](gpointer data) -> gboolean {
        auto* impl = static_cast<GtkShell::Impl*>(data);
        impl->notice_timer = 0;
        if (impl->notice != nullptr) gtk_widget_hide(impl->notice);
        return G_SOURCE_REMOVE;
      },
      this);
}

GtkShell::Impl::~Impl() {
  *self = nullptr;
  if (notice_timer != 0) g_source_remove(notice_timer);
  if (window != nullptr) gtk_widget_destroy(window);
  if (content != nullptr) g_object_unref(content);
  if (settings != nullptr) g_object_unref(settings);
  if (context != nullptr) g_object_unref(context);
}

// ---- schemes ---------------------------------------------------------------

namespace {

// The desktop's languages as the web view's preferred languages (its
// navigator.languages), from which a first start picks the interface language.
// GLib lists every variant of each locale ("id_ID.UTF-8", "id_ID", "id", "C");
// the web view wants language tags ("id-ID", "id").
void set_preferred_languages(WebKitWebContext* context) {
  std::vector<std::string> tags;
  for (const gchar* const* name = g_get_language_names(); *name != nullptr; ++name) {
    std::string tag = *name;
    if (tag.empty() || tag == "C" || tag == "POSIX" || tag.find_first_of(".@") != std::string::npos)
      continue;
    std::replace(tag.begin(), tag.end(), '_', '-');
    if (std::find(tags.begin(), tags.end(), tag) == tags.end()) tags.push_back(tag);
  }
  if (tags.empty()) return;
  std::vector<const gchar*> list;
  for (const auto& tag : tags) list.push_back(tag.c_str());
  list.push_back(nullptr);
  webkit_web_context_set_preferred_languages(context, list.data());
}

void finish(WebKitURISchemeRequest* request, int status,
            const std::vector<std::pair<std::string, std::string>>& headers, GInputStream* body,
            gint64 length) {
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(body, length);
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(status), nullptr);
  SoupMessageHeaders* soup_headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : headers) {
    soup_message_headers_append(soup_headers, name.c_str(), value.c_str());
    if (name == "Content-Type") {
      // The request's own content type is the bare media type; scripts see the header.
      const std::string media = value.substr(0, value.find(';'));
      webkit_uri_scheme_response_set_content_type(response, media.c_str());
    }
  }
  webkit_uri_scheme_response_set_http_headers(response, soup_headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
}

void serve_app(WebKitURISchemeRequest* request, gpointer data) {
  const auto* impl = static_cast<const GtkShell::Impl*>(data);
  const AppResponse answer = app_response(webkit_uri_scheme_request_get_uri(request),
                                          impl->config.content_security_policy);
  GInputStream* body = nullptr;
  gint64 length = 0;
  if (answer.asset != nullptr) {
    // The bytes are static: the stream reads them in place.
    length = static_cast<gint64>(*answer.asset->size);
    body = g_memory_input_stream_new_from_data(answer.asset->bytes, length, nullptr);
  } else {
    body = g_memory_input_stream_new();
  }
  finish(request, answer.status, answer.headers, body, length);
  g_object_unref(body);
}

void serve_mushaf(WebKitURISchemeRequest* request, gpointer) {
  FontResponse answer = serve_font(webkit_uri_scheme_request_get_path(request));
  auto* bytes = new std::vector<std::uint8_t>(std::move(answer.body));
  GBytes* owned = g_bytes_new_with_free_func(
      bytes->data(), bytes->size(),
      [](gpointer p) { delete static_cast<std::vector<std::uint8_t>*>(p); }, bytes);
  GInputStream* body = g_memory_input_stream_new_from_bytes(owned);
  finish(request, answer.status, answer.headers, body,
         static_cast<gint64>(g_bytes_get_size(owned)));
  g_bytes_unref(owned);
  g_object_unref(body);
}

}  // namespace

// ---- the web context and its views ------------------------------------------

void GtkShell::Impl::build_context() {
  // Local storage and caches live with the program's own data, so that a test that
  // points XDG_DATA_HOME elsewhere starts from nothing.
  std::string data_base;
  if (auto dir = data_dir()) data_base = (*dir / "webkit").string();
  const std::string cache_base =
      (std::filesystem::path(g_get_user_cache_dir()) / kBundleId / "webkit").string();
  WebKitWebsiteDataManager* manager =
      data_base.empty()
          ? webkit_website_data_manager_new_ephemeral()
          : webkit_website_data_manager_new("base-data-directory", data_base.c_str(),
                                            "base-cache-directory", cache_base.c_str(), nullptr);
  context = webkit_web_context_new_with_website_data_manager(manager);
  g_object_unref(manager);
  set_preferred_languages(context);

  // The web process loads the module that sends http://mushaf.localhost/ to the
  // mushaf scheme, from the folder web_extensions_dir finds.
  g_signal_connect(context, "initialize-web-extensions",
                   G_CALLBACK(+[](WebKitWebContext* self, gpointer) {
                     const auto folder = web_extensions_dir();
                     if (folder.empty()) {
                       std::cerr << "web-process module folder not found beside the program: "
                                    "mushaf pages cannot load their fonts\n";
                       return;
                     }
                     webkit_web_context_set_web_extensions_directory(self, folder.c_str());
                   }),
                   nullptr);

  webkit_web_context_register_uri_scheme(context, "app", serve_app, this, nullptr);
  webkit_web_context_register_uri_scheme(context, "mushaf", serve_mushaf, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  for (const char* scheme : {"app", "mushaf"}) {
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
  }

  // Nothing is ever downloaded into the user's folders from the page.
  g_signal_connect(context, "download-started",
                   G_CALLBACK(+[](WebKitWebContext*, WebKitDownload* download, gpointer) {
                     webkit_download_cancel(download);
                   }),
                   nullptr);

  if (g_automation) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(
        context, "automation-started",
        G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
          WebKitApplicationInfo* info = webkit_application_info_new();
          webkit_application_info_set_name(info, "Lumara");
          webkit_automation_session_set_application_info(session, info);
          webkit_application_info_unref(info);
          // The program has one window: the session drives its view.
          g_signal_connect(
              session, "create-web-view",
              G_CALLBACK(+[](WebKitAutomationSession*, gpointer shell) -> WebKitWebView* {
                return static_cast<GtkShell::Impl*>(shell)->view;
              }),
              data);
        }),
        this);
  }

  content = webkit_user_content_manager_new();
  WebKitUserScript* shim =
      webkit_user_script_new(kReplyShim, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, shim);
  webkit_user_script_unref(shim);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kCommandHandler,
                                                                         nullptr);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kWindowHandler,
                                                                         nullptr);
  g_signal_connect(content, "script-message-with-reply-received::lumara",
                   G_CALLBACK(+[](WebKitUserContentManager*, JSCValue* value,
                                  WebKitScriptMessageReply* reply, gpointer data) -> gboolean {
                     static_cast<GtkShell::Impl*>(data)->on_command(value, reply);
                     return TRUE;
                   }),
                   this);
  g_signal_connect(content, "script-message-with-reply-received::lumaraWindow",
                   G_CALLBACK(+[](WebKitUserContentManager*, JSCValue* value,
                                  WebKitScriptMessageReply* reply, gpointer data) -> gboolean {
                     static_cast<GtkShell::Impl*>(data)->on_window_op(value, reply);
                     return TRUE;
                   }),
                   this);

  settings = webkit_settings_new();
  const bool debug = debug_enabled();
  webkit_settings_set_enable_developer_extras(settings, debug);
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, debug);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  // Without a GPU, WebKit's GL path runs on Mesa's software rasteriser, which paints
  // this document far slower than WebKit's own CPU painter: under it a mushaf page
  // turn took twice as long and start-up some 150 ms more. Compositing is left to
  // WebKit where a GPU's render node exists.
  if (!has_render_node()) {
    webkit_settings_set_hardware_acceleration_policy(settings,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
}

WebKitWebView* GtkShell::Impl::make_view(bool automated) {
  auto* created = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content,
                   "settings", settings, "is-controlled-by-automation", automated, nullptr));
  g_signal_connect(created, "decide-policy",
                   G_CALLBACK(+[](WebKitWebView*, WebKitPolicyDecision* decision,
                                  WebKitPolicyDecisionType type, gpointer data) -> gboolean {
                     return static_cast<GtkShell::Impl*>(data)->decide(decision, type);
                   }),
                   this);
  // New windows are never made; links meant for one were handled by decide-policy.
  g_signal_connect(created, "create",
                   G_CALLBACK(+[](WebKitWebView*, WebKitNavigationAction*, gpointer) -> GtkWidget* {
                     return nullptr;
                   }),
                   nullptr);
  // The page's context menu offers reload and the inspector: developers only.
  g_signal_connect(
      created, "context-menu",
      G_CALLBACK(+[](WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*,
                     gpointer) -> gboolean { return !debug_enabled(); }),
      nullptr);
  g_signal_connect(
      created, "web-process-terminated",
      G_CALLBACK(+[](WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
        static_cast<GtkShell::Impl*>(data)->on_web_process_ended(reason);
      }),
      this);
  g_signal_connect(created, "close", G_CALLBACK(+[](WebKitWebView*, gpointer data) {
                     auto* impl = static_cast<GtkShell::Impl*>(data);
                     if (impl->window != nullptr) gtk_widget_destroy(impl->window);
                   }),
                   this);
  return created;
}

// ---- navigation ---------------------------------------------------------------

bool GtkShell::Impl::decide(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    if (!webkit_response_policy_decision_is_mime_type_supported(response)) {
      webkit_policy_decision_ignore(decision);
      return true;
    }
    return false;
  }
  auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(navigation);
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const std::string uri = webkit_uri_request_get_uri(request);
  switch (classify_navigation(uri)) {
    case Navigation::Stay:
      if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) break;  // one window only
      webkit_policy_decision_use(decision);
      return true;
    case Navigation::External:
      // A link the user followed, or a script acting on a user's gesture; a page that
      // tries to wander off on its own gets nowhere.
      if (webkit_navigation_action_get_navigation_type(action) ==
              WEBKIT_NAVIGATION_TYPE_LINK_CLICKED ||
          webkit_navigation_action_is_user_gesture(action)) {
        open_external(uri);
      }
      break;
    case Navigation::Block:
      break;
  }
  webkit_policy_decision_ignore(decision);
  return true;
}

void GtkShell::Impl::open_external(const std::string& uri) {
  GdkAppLaunchContext* launch = gdk_display_get_app_launch_context(gdk_display_get_default());
  if (g_gtk_gl_turned_off) g_app_launch_context_unsetenv(G_APP_LAUNCH_CONTEXT(launch), "GDK_GL");
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(uri.c_str(), G_APP_LAUNCH_CONTEXT(launch), &error)) {
    log_error("cannot open " + uri, error);
    g_clear_error(&error);
  }
  g_object_unref(launch);
}

// ---- messages from the page -----------------------------------------------------

void GtkShell::Impl::on_command(JSCValue* value, WebKitScriptMessageReply* reply) {
  auto json = message_json(value);
  if (!json) return webkit_script_message_reply_return_error_message(reply, "the call is not JSON");
  auto parsed = parse_command_message(*json);
  if (auto* refusal = std::get_if<std::string>(&parsed)) {
    return webkit_script_message_reply_return_error_message(reply, refusal->c_str());
  }
  auto& call = std::get<CommandMessage>(parsed);
  if (bridge == nullptr) return webkit_script_message_reply_return_error_message(reply, "no core");

  // A task command answers from a worker: the answer travels back to the main loop,
  // where the reply object lives. The bridge calls `done` once; the exchange makes a
  // second call harmless all the same.
  auto slot = std::make_shared<std::atomic<PendingReply*>>(
      new PendingReply(reply, jsc_value_get_context(value)));
  bridge->call(call.cmd, call.args, [this, slot](Reply answer) {
    PendingReply* pending = slot->exchange(nullptr);
    if (pending == nullptr) return;
    on_main([this, pending, answer = std::move(answer)] {
      // Events sent before the answer reach the page before it, as the call's
      // progress does before its end.
      deliver_events(true);
      if (answer.kind == Reply::Kind::Refused) {
        pending->refuse(answer.text);
      } else {
        pending->json_text(command_reply_text(answer));
      }
      delete pending;
    });
  });
}

void GtkShell::Impl::on_window_op(JSCValue* value, WebKitScriptMessageReply* reply) {
  auto json = message_json(value);
  PendingReply pending(reply, jsc_value_get_context(value));
  if (!json || !json->is_object() || !json->contains("op") || !(*json)["op"].is_string()) {
    return pending.refuse("a window operation must be an object {op, ...}");
  }
  const std::string op = (*json)["op"].get<std::string>();
  if (op == "minimise") {
    gtk_window_iconify(GTK_WINDOW(window));
    return pending.value(nullptr);
  }
  if (op == "set_fullscreen") {
    const auto on = json->find("on");
    if (on == json->end() || !on->is_boolean())
      return pending.refuse("set_fullscreen needs a boolean `on`");
    if (on->get<bool>()) {
      gtk_window_fullscreen(GTK_WINDOW(window));
    } else {
      gtk_window_unfullscreen(GTK_WINDOW(window));
    }
    return pending.value(nullptr);
  }
  if (op == "is_fullscreen") return pending.value(fullscreen);
  if (op == "inner_size") {
    int width = 0;
    int height = 0;
    gtk_window_get_size(GTK_WINDOW(window), &width, &height);
    return pending.value(Json{{"width", width}, {"height", height}});
  }
  if (op == "version") return pending.value(config.version);
  if (op == "open_url") {
    const auto url = json->find("url");
    if (url == json->end() || !url->is_string())
      return pending.refuse("open_url needs a text `url`");
    const std::string uri = url->get<std::string>();
    if (classify_navigation(uri) != Navigation::External) {
      return pending.refuse("open_url opens http, https and mailto addresses only");
    }
    open_external(uri);
    return pending.value(nullptr);
  }
  pending.refuse("unknown window operation " + op);
}

// ---- GtkShell ---------------------------------------------------------------------

bool GtkShell::init(int* argc, char*** argv) {
  g_main_thread = std::this_thread::get_id();
  g_automation = g_getenv("WEBKIT_INSPECTOR_SERVER") != nullptr;
  for (int i = 1; i < *argc; ++i) {
    if (std::string_view((*argv)[i]) == "--automation") g_automation = true;
  }
  turn_off_gtk_gl_without_gpu();
  // The desktop matches the window to its menu entry and icon by this name (the
  // Wayland app id, the X11 WM_CLASS), which is the desktop entry's file name.
  g_set_prgname(kBundleId);
  g_set_application_name("Lumara");
  if (!gtk_init_check(argc, argv)) {
    std::cerr << "cannot open the display (is DISPLAY set?)\n";
    return false;
  }
  return true;
}

namespace {

int g_instance_lock = -1;    // held for the life of the process
int g_instance_socket = -1;  // listening, watched on the main loop

sockaddr_un socket_address(const std::filesystem::path& file) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = file.string();
  if (path.size() < sizeof address.sun_path) {
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  }
  return address;
}

// Asks the running start to present its window; true once it has answered.
bool ask_running(const std::filesystem::path& socket_file) {
  const sockaddr_un address = socket_address(socket_file);
  for (int attempt = 0; attempt < 50; ++attempt) {  // the first may still be starting
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
      const char request[] = "present\n";
      char answer[8] = {};
      const bool sent = ::write(fd, request, sizeof request - 1) == sizeof request - 1;
      const bool answered = sent && ::read(fd, answer, sizeof answer) > 0;
      ::close(fd);
      return answered;
    }
    ::close(fd);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

}  // namespace

bool GtkShell::hand_over_to_running(const std::filesystem::path& folder) {
  const auto lock_file = folder / "window.lock";
  const auto socket_file = folder / "window.sock";
  g_instance_lock = ::open(lock_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (g_instance_lock < 0) return false;  // no lock to be had: run on as the only one
  if (::flock(g_instance_lock, LOCK_EX | LOCK_NB) != 0) {
    if (ask_running(socket_file)) return true;
    // The holder does not answer (stuck, or ending): this start goes on by itself.
    std::cerr << "another Lumara holds " << lock_file.string() << " but does not answer\n";
    return false;
  }
  // First in this folder: a socket left by an earlier run is of no use.
  ::unlink(socket_file.c_str());
  const sockaddr_un address = socket_address(socket_file);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0 || address.sun_path[0] == '\0' ||
      ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(fd, 4) != 0) {
    if (fd >= 0) ::close(fd);
    return false;
  }
  g_instance_socket = fd;
  return false;
}

void GtkShell::show_error(const std::string& title, const std::string& body) {
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR,
                                             GTK_BUTTONS_CLOSE, "%s", title.c_str());
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", body.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), ("Lumara: " + title).c_str());
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
}

GtkShell::GtkShell(WindowConfig config) : impl_(std::make_unique<Impl>(std::move(config))) {
  if (g_main_thread == std::thread::id{}) g_main_thread = std::this_thread::get_id();
}

GtkShell::~GtkShell() = default;

void GtkShell::open(const Bridge& bridge) {
  Impl& impl = *impl_;
  impl.bridge = &bridge;
  impl.build_context();

  gtk_window_set_default_icon_name(kBundleId);
  impl.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_widget_set_name(impl.window, impl.config.label.c_str());
  gtk_window_set_title(GTK_WINDOW(impl.window), impl.config.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(impl.window), impl.config.width, impl.config.height);
  GdkGeometry hints{};
  hints.min_width = impl.config.min_width;
  hints.min_height = impl.config.min_height;
  gtk_window_set_geometry_hints(GTK_WINDOW(impl.window), nullptr, &hints, GDK_HINT_MIN_SIZE);

  g_signal_connect(impl.window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                     auto* shell = static_cast<Impl*>(data);
                     shell->window = nullptr;
                     shell->view = nullptr;
                     shell->notice = nullptr;
                     if (gtk_main_level() > 0) gtk_main_quit();
                   }),
                   &impl);
  g_signal_connect(
      impl.window, "window-state-event",
      G_CALLBACK(+[](GtkWidget*, GdkEventWindowState* event, gpointer data) -> gboolean {
        static_cast<Impl*>(data)->fullscreen =
            (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
        return FALSE;
      }),
      &impl);

  impl.view = impl.make_view(g_automation);
  // The page fills an overlay whose only other child is the notice shown after the view
  // was restarted: a plain label on a frame, at the top, read out as an alert.
  GtkWidget* overlay = gtk_overlay_new();
  gtk_container_add(GTK_CONTAINER(overlay), GTK_WIDGET(impl.view));
  impl.notice = gtk_frame_new(nullptr);
  GtkWidget* label = gtk_label_new("");
  g_object_set(label, "margin", 10, nullptr);
  gtk_container_add(GTK_CONTAINER(impl.notice), label);
  gtk_widget_show(label);  // the frame itself stays hidden until a restart
  gtk_style_context_add_class(gtk_widget_get_style_context(impl.notice), "app-notification");
  gtk_widget_set_halign(impl.notice, GTK_ALIGN_CENTER);
  gtk_widget_set_valign(impl.notice, GTK_ALIGN_START);
  gtk_widget_set_margin_top(impl.notice, 12);
  atk_object_set_role(gtk_widget_get_accessible(impl.notice), ATK_ROLE_ALERT);
  gtk_widget_set_no_show_all(impl.notice, TRUE);
  gtk_overlay_add_overlay(GTK_OVERLAY(overlay), impl.notice);
  gtk_container_add(GTK_CONTAINER(impl.window), overlay);
  webkit_web_view_load_uri(impl.view, std::string(kStartUri).c_str());
  gtk_widget_show_all(impl.window);
}

namespace {

// A later start asked for the window: present it, and answer so that it can end.
void watch_instance_socket(GtkShell* shell) {
  if (g_instance_socket < 0) return;
  g_unix_fd_add(
      g_instance_socket, G_IO_IN,
      +[](gint fd, GIOCondition, gpointer data) -> gboolean {
        const int client = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) return G_SOURCE_CONTINUE;
        char request[16] = {};
        timeval wait{1, 0};
        ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        if (::read(client, request, sizeof request - 1) > 0 &&
            std::string_view(request).starts_with("present")) {
          static_cast<GtkShell*>(data)->present();
          const char answer[] = "ok\n";
          [[maybe_unused]] const auto sent = ::write(client, answer, sizeof answer - 1);
        }
        ::close(client);
        return G_SOURCE_CONTINUE;
      },
      shell);
}

}  // namespace

int GtkShell::run() {
  watch_instance_socket(this);
  if (impl_->window != nullptr) gtk_main();
  return 0;
}

void GtkShell::emit(const std::string& event, const nlohmann::ordered_json& payload) {
  if (!impl_->mailbox.post(event, payload)) return;  // a drain is already on its way
  // The box was empty: one drain on the next turn of the main loop takes this event and
  // whatever joins it until then. (Not on_main: on the main thread that would drain at
  // once, one script per event again.)
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        static_cast<Impl*>(data)->deliver_events(false);
        return G_SOURCE_REMOVE;
      },
      impl_.get(), nullptr);
}

void GtkShell::eval(std::string script) {
  on_main([impl = impl_.get(), script = std::move(script)] {
    impl->deliver_events(true);
    impl->evaluate(script);
  });
}

namespace {

// The end of a script in the page: a script that throws is the script's business, but
// developers want to see it. A result that cannot be handed back (a promise, say) is no
// failure.
void finish_script(GObject* view, GAsyncResult* result) {
  GError* error = nullptr;
  JSCValue* value =
      webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (value != nullptr) g_object_unref(value);
  if (error != nullptr && debug_enabled() &&
      !g_error_matches(error, WEBKIT_JAVASCRIPT_ERROR, WEBKIT_JAVASCRIPT_ERROR_INVALID_RESULT)) {
    log_error("script in the window", error);
  }
  g_clear_error(&error);
}

}  // namespace

// Hands every waiting event to the page in one script. While a script of events is still
// running in the page, the drain waits for it: the page is busy, and the next script
// carries everything that arrived meanwhile (progress superseded there), so a stream
// never sends the page more scripts than it can run. Something else about to go to the
// page (`before_other`: an answer, a script) does not wait: the events go first, so that
// it does not overtake them. Main thread.
void GtkShell::Impl::deliver_events(bool before_other) {
  if (event_scripts_running > 0 && !before_other) return;
  const auto events = mailbox.drain();
  if (events.empty() || view == nullptr) return;
  const std::string script = batch_script(events);
  ++event_scripts_running;
  webkit_web_view_evaluate_javascript(
      view, script.data(), static_cast<gssize>(script.size()), nullptr, nullptr, nullptr,
      +[](GObject* source, GAsyncResult* result, gpointer data) {
        const std::unique_ptr<std::shared_ptr<Impl*>> handle(
            static_cast<std::shared_ptr<Impl*>*>(data));
        finish_script(source, result);
        Impl* impl = **handle;
        if (impl == nullptr) return;
        if (--impl->event_scripts_running == 0) impl->deliver_events(false);
      },
      new std::shared_ptr<Impl*>(self));
}

void GtkShell::Impl::evaluate(const std::string& script) {
  if (view == nullptr) return;
  webkit_web_view_evaluate_javascript(
      view, script.data(), static_cast<gssize>(script.size()), nullptr, nullptr, nullptr,
      +[](GObject* source, GAsyncResult* result, gpointer) { finish_script(source, result); },
      nullptr);
}

void GtkShell::present() {
  on_main([impl = impl_.get()] {
    if (impl->window != nullptr) gtk_window_present(GTK_WINDOW(impl->window));
  });
}

void GtkShell::set_inner_size(int width, int height) {
  on_main([impl = impl_.get(), width, height] {
    if (impl->window == nullptr || width <= 0 || height <= 0) return;
    gtk_window_resize(GTK_WINDOW(impl->window), width, height);
  });
}

void GtkShell::minimise() {
  on_main([impl = impl_.get()] {
    if (impl->window != nullptr) gtk_window_iconify(GTK_WINDOW(impl->window));
  });
}

void GtkShell::set_fullscreen(bool on) {
  on_main([impl = impl_.get(), on] {
    if (impl->window == nullptr) return;
    if (on) {
      gtk_window_fullscreen(GTK_WINDOW(impl->window));
    } else {
      gtk_window_unfullscreen(GTK_WINDOW(impl->window));
    }
  });
}

void GtkShell::capture_png(std::filesystem::path file, std::function<void(Result<void>)> done) {
  on_main([impl = impl_.get(), file = std::move(file), done = std::move(done)]() mutable {
    if (impl->view == nullptr) return done(fail(CoreError::io("the window is closed")));
    struct Capture {
      std::filesystem::path file;
      std::function<void(Result<void>)> done;
    };
    webkit_web_view_get_snapshot(
        impl->view, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
        +[](GObject* view, GAsyncResult* result, gpointer data) {
          std::unique_ptr<Capture> capture(static_cast<Capture*>(data));
          GError* error = nullptr;
          cairo_surface_t* surface =
              webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(view), result, &error);
          if (surface == nullptr) {
            std::string text = error != nullptr ? error->message : "snapshot failed";
            g_clear_error(&error);
            return capture->done(fail(CoreError::io(text)));
          }
          const cairo_status_t status = cairo_surface_write_to_png(surface, capture->file.c_str());
          cairo_surface_destroy(surface);
          if (status != CAIRO_STATUS_SUCCESS) {
            return capture->done(fail(
                CoreError::io(capture->file.string() + ": " + cairo_status_to_string(status))));
          }
          capture->done({});
        },
        new Capture{std::move(file), std::move(done)});
  });
}

}  // namespace lumara
