// What the search and history tests share: a session that starts on the reader in
// Indonesian, the interface's Indonesian wording, and small page queries.
import { Key } from "selenium-webdriver";
import { By, command, startLumara, waitForDocument } from "./harness.mjs";

/** The Indonesian interface texts the tests look for. */
export const ID = {
  railSearch: "Cari",
  railHistory: "Riwayat",
  home: "Menu utama",
  submit: "Cari",
  clear: "Hapus",
  clearHistory: "Hapus riwayat",
  clearHistoryAsk: "Hapus riwayat pencarian?",
  cancel: "Batal",
  close: "Tutup",
  none: "Tidak ada hasil.",
  orderMushaf: "Urutan mushaf",
  orderRelevance: "Paling sesuai",
  closest: "tidak ada ayat yang memuat semua kata; inilah yang paling mendekati",
  corrected: (list) => `Ejaan disesuaikan: ${list}`,
  backToList: "Kembali ke daftar",
  bookmark: "Tandai ayat ini",
  removeBookmark: "Hapus bookmark",
  star: "Tambahkan ke favorit",
  bookmarks: "Bookmark",
  favorites: "Favorit",
  sort: "Urutkan",
  sorts: { newest: "Terbaru", oldest: "Terlama", mushaf: "Urutan mushaf" },
  clearBookmarks: "Hapus semua bookmark?",
  clearFavorites: "Hapus semua favorit?",
  removeFavorite: "Hapus dari favorit",
  bookmarksEmpty: /^Belum ada bookmark\./,
  favoritesEmpty: /^Belum ada favorit\./,
};

export const SEARCH = 'section[aria-labelledby="search-title"]';
export const HISTORY = 'section[aria-labelledby="history-title"]';
export const READER = 'section[aria-labelledby="read-title"]';

/**
 * Starts the program on an installed home and brings it to the reader in Indonesian.
 * The web view under test reports no usable language, so the document first picks
 * English (whose translation is not installed) and offers the setup screen; switching
 * the language to the installed Indonesian and reloading leads to the reader.
 */
export async function startOnReader(home, options = {}) {
  const app = await startLumara(home, options);
  const { driver } = app;
  try {
    await waitForDocument(driver);
    const shown = async () =>
      driver.executeScript(
        `return document.querySelector('${READER}') ? "reader" : document.querySelector("select") ? "setup" : null`,
      );
    let first = null;
    await driver.wait(async () => (first = await shown()) !== null, 30000, "neither the reader nor setup appeared");
    if (first === "setup" || (await driver.executeScript("return document.documentElement.lang")) !== "id") {
      const answer = await command(driver, "set_locale", { locale: "id" });
      if (!answer.resolved || "err" in answer.resolved) throw new Error(`set_locale id: ${JSON.stringify(answer)}`);
      await driver.navigate().refresh();
      await waitForDocument(driver);
    }
    await driver.wait(
      async () => driver.executeScript(`return !!document.querySelector('${READER} li[id^="ayat-"]') && document.documentElement.lang === "id"`),
      30000,
      "the Indonesian reader did not appear",
    );
  } catch (e) {
    await app.stop();
    throw e;
  }
  return app;
}

/** The rail's (or the bar home row's) button for a screen, by its label. */
export function screenButton(label) {
  return By.css(`nav button[title^="${label} ·"]`);
}

/** An element inside `scope` (a CSS selector) whose accessible name is `label`. */
export function labelled(scope, label, tag = "button") {
  return By.css(`${scope} ${tag}[aria-label="${label}"]`);
}

/** A button inside `scope` whose own text is exactly `text`. */
export function buttonText(scope, text) {
  const base = scope.replace(/^section\[aria-labelledby="(.+)"\]$/, '//section[@aria-labelledby="$1"]');
  return By.xpath(`${base}//button[normalize-space()=${JSON.stringify(text)}]`);
}

/** The open dialog, if any. */
export const openDialog = By.css("dialog[open]");

/**
 * Presses Tab `count` times from the focused element and returns a description
 * (see `focused`) of every element the focus visited, in order.
 */
export async function tabWalk(driver, count) {
  const seen = [];
  for (let i = 0; i < count; i++) {
    await driver.actions().sendKeys(Key.TAB).perform();
    seen.push(await focused(driver));
  }
  return seen;
}

/** A description of the focused element: tag, role, accessible label or text. */
export async function focused(driver) {
  return driver.executeScript(`
    const el = document.activeElement;
    if (!el || el === document.body) return "";
    const name = el.getAttribute("aria-label") || el.textContent.trim().replace(/\\s+/g, " ").slice(0, 60);
    return (el.getAttribute("role") || el.tagName.toLowerCase()) + ":" + name;`);
}
