/* The floor under the window's start-up: a bare GTK window with a WebKit web view that
 * loads a small document drawing four lines of Arabic in the reader's font, and nothing
 * else (no store, no commands, no scheme of its own). bench/startup.mjs times it in the
 * same run as the program, the same way: from the process's start to the frame that
 * shows the text.
 *
 * Once that frame is drawn the page reports its clock (performance.timeOrigin and the
 * time since it, as the program's reader does with its user-timing mark); this prints
 * them as one JSON line on standard output and ends.
 *
 * Usage: bare_window FONT.woff2 [WIDTHxHEIGHT]
 */
#include <gtk/gtk.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <webkit2/webkit2.h>

/* As the program does (src/shell): without a GPU nothing draws with GL, and GTK's own GL
 * set-up only costs time, so it is turned off unless the user chose otherwise. */
static void turn_off_gtk_gl_without_gpu(void) {
  GDir* dir = g_dir_open("/dev/dri", 0, NULL);
  gboolean render_node = FALSE;
  if (dir != NULL) {
    const gchar* name;
    while ((name = g_dir_read_name(dir)) != NULL) {
      if (g_str_has_prefix(name, "renderD")) render_node = TRUE;
    }
    g_dir_close(dir);
  }
  if (!render_node && g_getenv("GDK_GL") == NULL) g_setenv("GDK_GL", "disable", TRUE);
}

/* The reader's look for the Arabic text (window/src/views/read/reader.css, size 24). The
 * mark is taken as the reader takes its own: in a task after the animation frame that
 * draws the text with the font loaded. */
static const char* const kDocument =
    "<!doctype html><html lang=\"ar\"><head><meta charset=\"utf-8\"><style>"
    "@font-face { font-family: \"Amiri\"; src: url(\"%s\") format(\"woff2\"); }"
    "body { margin: 24px; }"
    ".ar { font-family: \"Amiri\", serif; font-size: 24px; direction: rtl; text-align: justify;"
    " text-align-last: start; line-height: 2.2; margin: 0 0 12px; }"
    "</style></head><body>"
    "<p class=\"ar\">بِسْمِ ٱللَّهِ ٱلرَّحْمَـٰنِ ٱلرَّحِيمِ</p>"
    "<p class=\"ar\">ٱلْحَمْدُ لِلَّهِ رَبِّ ٱلْعَـٰلَمِينَ</p>"
    "<p class=\"ar\">ٱلرَّحْمَـٰنِ ٱلرَّحِيمِ</p>"
    "<p class=\"ar\">مَـٰلِكِ يَوْمِ ٱلدِّينِ</p>"
    "<script>"
    "document.fonts.load('24px Amiri', 'بسم').then(() => requestAnimationFrame(() =>"
    " setTimeout(() => window.webkit.messageHandlers.drawn.postMessage(JSON.stringify("
    "{origin: performance.timeOrigin, drawn: performance.now(),"
    " font: document.fonts.check('24px Amiri', 'بسم')})))));"
    "</script></body></html>";

static void on_drawn(WebKitUserContentManager* manager, WebKitJavascriptResult* result,
                     gpointer data) {
  (void)manager;
  (void)data;
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  char* text = jsc_value_to_string(value);
  printf("%s\n", text);
  fflush(stdout);
  g_free(text);
  gtk_main_quit();
}

static gboolean give_up(gpointer data) {
  (void)data;
  fprintf(stderr, "bare_window: the text was not drawn within 60 s\n");
  exit(1);
}

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: bare_window FONT.woff2 [WIDTHxHEIGHT]\n");
    return 2;
  }
  int width = 1280;
  int height = 860;
  if (argc > 2 && sscanf(argv[2], "%dx%d", &width, &height) != 2) {
    fprintf(stderr, "bare_window: size is WIDTHxHEIGHT\n");
    return 2;
  }
  turn_off_gtk_gl_without_gpu();
  if (!gtk_init_check(&argc, &argv)) {
    fprintf(stderr, "bare_window: cannot open the display\n");
    return 1;
  }
  char* font = realpath(argv[1], NULL);
  if (font == NULL) {
    fprintf(stderr, "bare_window: no font at %s\n", argv[1]);
    return 1;
  }
  char* font_uri = g_filename_to_uri(font, NULL, NULL);
  char* base = g_path_get_dirname(font);
  char* base_uri = g_filename_to_uri(base, NULL, NULL);
  char* base_dir_uri = g_strconcat(base_uri, "/", NULL);
  char* document = g_strdup_printf(kDocument, font_uri);

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  g_signal_connect(content, "script-message-received::drawn", G_CALLBACK(on_drawn), NULL);
  webkit_user_content_manager_register_script_message_handler(content, "drawn");
  GtkWidget* view = webkit_web_view_new_with_user_content_manager(content);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), width, height);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), document, base_dir_uri);
  gtk_widget_show_all(window);
  g_timeout_add_seconds(60, give_up, NULL);
  gtk_main();

  g_free(document);
  g_free(base_dir_uri);
  g_free(base_uri);
  g_free(base);
  g_free(font_uri);
  free(font);
  return 0;
}
