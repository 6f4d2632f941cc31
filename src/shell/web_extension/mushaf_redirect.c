// Loaded into the web process: turns the page's http://mushaf.localhost/<path>
// requests into mushaf://localhost/<path> before anything reaches the network, so
// that both address forms of the page fonts are served by the mushaf scheme.
#include <string.h>

#include <webkit2/webkit-web-extension.h>

static gboolean on_send_request(WebKitWebPage* page, WebKitURIRequest* request,
                                WebKitURIResponse* redirected, gpointer data) {
  (void)page;
  (void)redirected;
  (void)data;
  GUri* uri = g_uri_parse(webkit_uri_request_get_uri(request), G_URI_FLAGS_ENCODED, NULL);
  if (uri == NULL) return FALSE;
  const char* scheme = g_uri_get_scheme(uri);
  const char* host = g_uri_get_host(uri);
  if (scheme != NULL && host != NULL && g_ascii_strcasecmp(scheme, "http") == 0 &&
      g_ascii_strcasecmp(host, "mushaf.localhost") == 0) {
    char* target = g_strconcat("mushaf://localhost", g_uri_get_path(uri), NULL);
    webkit_uri_request_set_uri(request, target);
    g_free(target);
  }
  g_uri_unref(uri);
  return FALSE;
}

static void on_page_created(WebKitWebExtension* extension, WebKitWebPage* page, gpointer data) {
  (void)extension;
  (void)data;
  g_signal_connect(page, "send-request", G_CALLBACK(on_send_request), NULL);
}

G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension) {
  g_signal_connect(extension, "page-created", G_CALLBACK(on_page_created), NULL);
}
