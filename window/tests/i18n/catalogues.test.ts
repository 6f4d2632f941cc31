import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { describe, expect, it } from "vitest";
import { ERROR_CODES } from "../../src/api/errors";
import { CATALOGUES, lookup, SETUP_STEPS, SOURCE_KINDS } from "../../src/i18n/catalogues";
import { formatNumber } from "../../src/i18n/format";
import { LANGUAGES, type Locale } from "../../src/i18n/languages";

const CODES = LANGUAGES.map((l) => l.code);

// The catalogue tree, group by group and in catalogue order. A leaf written
// "key/n" is a message function taking n arguments; any other leaf is a text.
const TREE: Record<string, string[]> = {
  common: [
    "open", "close", "loading", "retry", "save", "cancel", "readOnly", "diskFull",
  ],
  nav: [
    "main", "home", "homeShort", "resize", "read.label", "read.hint", "search.label", "search.hint",
    "history.label", "history.hint", "murattal.label", "murattal.hint", "about.label", "about.hint",
    "collapse", "expand", "minimize",
  ],
  setup: [
    "intro", "pick", "start", "licence", "steps.text", "steps.tajweed", "steps.translation", "steps.stems",
    "steps.mushaf", "steps.done", "steps.waiting", "kinds.text", "kinds.tajweed", "kinds.translation",
    "kinds.mushaf",
  ],
  sources: [
    "tanzil-uthmani.name", "tanzil-uthmani.attribution", "tajweed-dunvel-hafs.name",
    "tajweed-dunvel-hafs.attribution", "quranenc-indonesian-affairs.name",
    "quranenc-indonesian-affairs.attribution", "quranenc-english-saheeh.name",
    "quranenc-english-saheeh.attribution", "tanzil-malay-basmeih.name", "tanzil-malay-basmeih.attribution",
    "quranenc-turkish-rwwad.name", "quranenc-turkish-rwwad.attribution", "quranenc-french-montada.name",
    "quranenc-french-montada.attribution", "tanzil-bengali-muhiuddin.name",
    "tanzil-bengali-muhiuddin.attribution", "tanzil-russian-kuliev.name", "tanzil-russian-kuliev.attribution",
    "quranenc-chinese-makin.name", "quranenc-chinese-makin.attribution", "kfgqpc-v4.name",
    "kfgqpc-v4.attribution",
  ],
  licences: [
    "cc-by-3.0-tanzil", "cc-by-4.0-dunvel", "quranenc", "tanzil-trans", "kfgqpc", "alquran-cloud", "mp3quran",
  ],
  reader: [
    "meccan", "medinan", "ayatCount/1", "repeat", "playFromHere/1", "juz", "surah", "page", "prevSurah",
    "nextSurah", "creditText", "playing", "memorising", "stop", "stopRepeat", "toolbar", "play", "fullscreen",
    "toAyat", "toMushaf", "exitFullscreen", "goTo", "needReciterTitle", "needReciter", "openMurattal",
    "backToList", "ayahOfPage/2",
  ],
  settings: [
    "title", "language", "importing", "translation", "tajweed", "view", "viewAyat", "viewMushaf", "viewTitle",
    "viewHint", "bold", "theme", "themeSystem", "themeLight", "themeDark", "reciter", "noReciter", "partial",
    "noReciters", "font", "size", "smaller", "larger", "shortcuts", "mushafTranslation",
  ],
  player: [
    "region", "prev", "next", "loading", "pause", "play", "stop",
  ],
  picker: [
    "filter", "list", "ayah", "noMatch", "ayahRange/2",
  ],
  ayah: [
    "bookmark", "removeBookmark", "star", "removeStar", "playFrom", "play", "footnotes", "noteMark/1",
  ],
  repeat: [
    "ayahRange/1", "from", "to", "surahOf/1", "ayahOf/1", "perAyah", "rounds", "endless", "times/1", "start",
    "stop", "help", "ayahProgress/2", "playProgress/2", "roundProgress/2",
  ],
  mushaf: [
    "loadingPage", "pageMissing", "page/1", "translationFailed", "pageTranslation/1", "chip/3", "nextPage",
    "prevPage", "playFrom/1", "playThis", "swipeUp", "swipeDown",
  ],
  search: [
    "placeholder", "submit", "history", "clearHistory", "clear", "clearHistoryAsk", "clearHistoryHint",
    "none", "results/2", "closest", "corrected/1", "showMore/1", "truncated", "pageRef/1", "order",
    "orders.mushaf", "orders.relevance",
  ],
  bookmarks: [
    "empty", "remove",
  ],
  starred: [
    "empty", "remove",
  ],
  history: [
    "title", "bookmarks", "favorites", "lastRead", "resume", "sort", "sorts.newest", "sorts.oldest",
    "sorts.mushaf", "clear", "clearBookmarks", "clearFavorites", "clearHint/1",
  ],
  murattal: [
    "title", "intro/1", "terms", "installed", "files/2", "surahs/2", "untimed/1", "inUse", "noneYet", "use",
    "stop", "resume", "download", "remove", "removeTitle", "removeBody/2", "removeConfirm", "cancel",
    "removing", "sourceName/3", "sourceAttribution/2", "current", "none", "downloading", "mine", "others",
    "states.downloading", "states.stopped", "states.done", "states.stopping", "waiting", "waitingNote",
    "trouble.network.title", "trouble.network.body/1", "trouble.server.title", "trouble.server.body/2",
    "trouble.storage.title", "trouble.storage.body/1", "trouble.other.title", "trouble.other.body/1",
    "trouble.kept", "trouble.retry", "trouble.dismiss", "trouble.details", "trouble.failed", "notice.channel",
    "notice.downloading", "notice.waiting", "notice.done", "notice.failed", "styles.murattal",
    "styles.mujawwad", "notes.kuwait", "notes.egypt", "notes.saudi", "notes.syria", "notes.bahrain",
    "notes.imam_nabawi", "notes.imam_haram", "notes.slow_clear", "notes.smaller", "notes.only_32",
    "notes.for_learning", "notes.per_surah",
  ],
  about: [
    "title", "sources", "versionLine/2", "notInstalled", "otherTranslations", "otherTranslationsHint",
    "fonts", "version", "appVersion", "site", "contact", "contactHint", "sourcesTab", "licenceTab",
    "releaseNotes", "freeware",
  ],
  tajweed: [
    "legend", "note", "credit", "creditNote", "rules.hamzat_wasl", "rules.lam_shamsiyyah", "rules.silent",
    "rules.ghunnah", "rules.ikhfa", "rules.ikhfa_shafawi", "rules.idghaam_ghunnah",
    "rules.idghaam_no_ghunnah", "rules.idghaam_mutajanisayn", "rules.idghaam_mutaqaribayn",
    "rules.idghaam_shafawi", "rules.iqlab", "rules.qalqalah", "rules.madd_2", "rules.madd_246",
    "rules.madd_muttasil", "rules.madd_munfasil", "rules.madd_6",
  ],
  errors: [
    "database/1", "io/1", "download/1", "network/1", "invalid/1", "bundle_missing/1", "bundle_mismatch/1",
    "unknown_reciter/1", "download_busy/0", "download_stopped/0", "download_interrupted/0",
    "stop_download_first/0", "not_downloaded/1", "not_mp3/1", "too_large/1", "write_interrupted/0",
    "no_timing/1", "bad_timing/1", "no_playable_timing/0", "unplayable/0", "other/1",
  ],
};

type Kind = "text" | number;

function expectedShape(): [string, Kind][] {
  return Object.entries(TREE).flatMap(([group, leaves]) =>
    leaves.map((leaf): [string, Kind] => {
      const [key, arity] = leaf.split("/");
      return [`${group}.${key}`, arity === undefined ? "text" : Number(arity)];
    }),
  );
}

/** Every leaf of a catalogue with its kind, in object order; anything but a text or function fails. */
function shape(node: unknown, path = ""): [string, Kind][] {
  if (typeof node === "function") return [[path, node.length]];
  if (typeof node === "string") return [[path, "text"]];
  if (typeof node !== "object" || node === null || Array.isArray(node)) {
    throw new Error(`${path} is neither a text, a function nor a group`);
  }
  return Object.entries(node).flatMap(([k, v]) => shape(v, path ? `${path}.${k}` : k));
}

function leaf(catalogue: unknown, path: string): unknown {
  // Source and licence ids contain dots ("cc-by-3.0-tanzil"), so walk by own keys.
  let node = catalogue as Record<string, unknown>;
  let rest = path;
  while (rest.length > 0) {
    const key = Object.keys(node)
      .filter((k) => rest === k || rest.startsWith(`${k}.`))
      .sort((a, b) => b.length - a.length)[0];
    if (key === undefined) throw new Error(`no leaf ${path}`);
    const next = node[key];
    rest = rest.slice(key.length + 1);
    if (rest.length === 0) return next;
    node = next as Record<string, unknown>;
  }
  return node;
}

// Sample arguments for every message function outside `errors` (which all take the detail).
const SAMPLES: Record<string, unknown[]> = {
  "reader.ayatCount": [7],
  "ayah.noteMark": [2],
  "picker.ayahRange": ["1", "286"],
  "reader.playFromHere": ["Mishary Rashid Alafasy"],
  "reader.ayahOfPage": [3, 9],
  "repeat.ayahRange": [286],
  "repeat.surahOf": ["LABEL"],
  "repeat.ayahOf": ["LABEL"],
  "repeat.times": [3],
  "repeat.ayahProgress": [2, 7],
  "repeat.playProgress": [1, 3],
  "repeat.roundProgress": [2, 5],
  "mushaf.page": [12],
  "mushaf.pageTranslation": [12],
  "mushaf.chip": [2, "Al-Baqarah", "22–23"],
  "mushaf.playFrom": ["22–23"],
  "search.results": [12, false],
  "search.corrected": ["rahmat → rahmah"],
  "search.showMore": [100],
  "search.pageRef": [45],
  "history.clearHint": [4],
  "murattal.intro": ["AlQuran Cloud, MP3Quran"],
  "murattal.files": [120, 6236],
  "murattal.surahs": [3, 114],
  "murattal.untimed": [129],
  "murattal.removeBody": ["Mishary Rashid Alafasy · 128 kbps", "≈ 1.6 GB"],
  "murattal.sourceName": ["Mishary Rashid Alafasy", "Murattal", 128],
  "murattal.sourceAttribution": ["Mishary Rashid Alafasy", "MP3Quran"],
  "murattal.trouble.network.body": ["Mishary Rashid Alafasy"],
  "murattal.trouble.server.body": ["Mishary Rashid Alafasy", "MP3Quran"],
  "murattal.trouble.storage.body": ["Mishary Rashid Alafasy"],
  "murattal.trouble.other.body": ["Mishary Rashid Alafasy"],
  "about.versionLine": ["1.1", "15 Dec 2026"],
};

function argsFor(path: string): unknown[] {
  if (path.startsWith("errors.")) return ["DETAIL-42"];
  const args = SAMPLES[path];
  if (!args) throw new Error(`no sample arguments for ${path}`);
  return args;
}

/** Every text a catalogue shows: its texts and its functions applied to the sample arguments. */
function rendered(code: Locale): [string, string][] {
  return shape(CATALOGUES[code]).map(([path, kind]) => {
    const value = leaf(CATALOGUES[code], path);
    if (kind === "text") return [path, value as string];
    return [path, (value as (...a: unknown[]) => string)(...argsFor(path))];
  });
}

describe("catalogue tree", () => {
  it.each(CODES)("%s has 20 groups, 325 leaves and 54 functions", (code) => {
    const catalogue = CATALOGUES[code];
    const leaves = shape(catalogue);
    expect(Object.keys(catalogue)).toHaveLength(20);
    expect(leaves).toHaveLength(325);
    expect(leaves.filter(([, kind]) => kind !== "text")).toHaveLength(54);
  });

  it.each(CODES)("%s has exactly the tree, in order, with the same function arities", (code) => {
    expect(shape(CATALOGUES[code])).toEqual(expectedShape());
  });

  it.each(CODES)("%s has a message for every error code, in code order", (code) => {
    expect(Object.keys(CATALOGUES[code].errors)).toEqual([...ERROR_CODES]);
    expect(CATALOGUES[code].errors.other("only this")).toBe("only this");
  });

  it.each(CODES)("%s names every setup step and every kind of source", (code) => {
    expect(Object.keys(CATALOGUES[code].setup.steps)).toEqual([...SETUP_STEPS]);
    expect(Object.keys(CATALOGUES[code].setup.kinds)).toEqual([...SOURCE_KINDS]);
  });
});

describe("message functions", () => {
  it.each(CODES)("%s: every function gives a clean, non-empty text with its arguments in it", (code) => {
    for (const [path, kind] of shape(CATALOGUES[code])) {
      if (kind === "text") continue;
      const args = argsFor(path);
      const text = (leaf(CATALOGUES[code], path) as (...a: unknown[]) => string)(...args);
      expect(typeof text, path).toBe("string");
      expect(text.trim().length, path).toBeGreaterThan(0);
      expect(text, path).not.toMatch(/undefined|null|NaN|\[object|#|\$\{/);
      for (const arg of args) {
        if (kind === 0) continue;
        if (typeof arg === "string") expect(text, path).toContain(arg);
        if (typeof arg === "number") expect(text, path).toContain(formatNumber(code, arg));
      }
    }
  });

  it.each(CODES)("%s: texts other than about.freeware are not empty", (code) => {
    for (const [path, text] of rendered(code)) {
      if (path === "about.freeware") expect(text).toBe("");
      else expect(text.trim().length, path).toBeGreaterThan(0);
    }
  });

  it.each(CODES)("%s: the round progress shows a total only when there is one", (code) => {
    const { roundProgress } = CATALOGUES[code].repeat;
    expect(roundProgress(2, 5)).toContain("/5");
    expect(roundProgress(2, null)).not.toContain("/");
    expect(roundProgress(2)).toBe(roundProgress(2, null));
  });
});

describe("plural forms", () => {
  const t = CATALOGUES;
  const cases: [Locale, string, string][] = [
    ["en", t.en.reader.ayatCount(1), "1 ayah"],
    ["en", t.en.reader.ayatCount(2), "2 ayat"],
    ["en", t.en.murattal.files(1, 1), "1/1 file"],
    ["en", t.en.murattal.surahs(3, 114), "3/114 surahs"],
    ["en", t.en.murattal.untimed(1), "1 ayah without timing at the source (skipped)"],
    ["en", t.en.search.results(1, false), "1 result"],
    ["en", t.en.search.results(100, true), "100+ results"],
    ["ru", t.ru.reader.ayatCount(1), "1 аят"],
    ["ru", t.ru.reader.ayatCount(2), "2 аята"],
    ["ru", t.ru.reader.ayatCount(3), "3 аята"],
    ["ru", t.ru.reader.ayatCount(5), "5 аятов"],
    ["ru", t.ru.reader.ayatCount(11), "11 аятов"],
    ["ru", t.ru.reader.ayatCount(21), "21 аят"],
    ["ru", t.ru.reader.ayatCount(1.5), "1,5 аята"],
    ["ru", t.ru.murattal.files(0, 21), "0/21 файл"],
    ["ru", t.ru.murattal.files(0, 2), "0/2 файла"],
    ["ru", t.ru.murattal.files(0, 5), "0/5 файлов"],
    ["ru", t.ru.murattal.surahs(2, 114), "2/114 сур"],
    ["ru", t.ru.search.results(100, true), "100+ результатов"],
    ["ru", t.ru.search.results(22, false), "22 результата"],
    ["fr", t.fr.reader.ayatCount(0), "0\u00a0verset"],
    ["fr", t.fr.reader.ayatCount(1), "1\u00a0verset"],
    ["fr", t.fr.reader.ayatCount(2), "2\u00a0versets"],
    ["fr", t.fr.murattal.files(1, 1), "1/1\u00a0fichier"],
    ["fr", t.fr.murattal.files(1, 2), "1/2\u00a0fichiers"],
    ["fr", t.fr.murattal.surahs(0, 1), "0/1 sourate"],
    ["fr", t.fr.murattal.surahs(0, 114), "0/114 sourates"],
    ["fr", t.fr.search.results(0, false), "0 résultat"],
    ["fr", t.fr.search.results(100, true), "100+ résultats"],
    ["id", t.id.reader.ayatCount(1), "1 ayat"],
    ["id", t.id.search.results(100, true), "100+ hasil"],
    ["id", t.id.murattal.files(3, 6236), "3/6.236 berkas"],
    ["ms", t.ms.reader.ayatCount(1), "1 ayat"],
    ["ms", t.ms.murattal.files(1, 2), "1/2 fail"],
    ["ms", t.ms.murattal.surahs(1, 114), "1/114 surah"],
    ["tr", t.tr.reader.ayatCount(1), "1 ayet"],
    ["tr", t.tr.reader.ayatCount(5), "5 ayet"],
    ["tr", t.tr.murattal.files(2, 3), "2/3 dosya"],
    ["tr", t.tr.murattal.surahs(1, 114), "1/114 sure"],
    ["bn", t.bn.reader.ayatCount(1), "1টি আয়াত"],
    ["bn", t.bn.reader.ayatCount(5), "5টি আয়াত"],
    ["bn", t.bn.murattal.files(12, 120), "12/120টি ফাইল"],
    ["zh-Hans", t["zh-Hans"].reader.ayatCount(7), "7节"],
    ["zh-Hans", t["zh-Hans"].murattal.files(1, 2), "1/2 个文件"],
    ["zh-Hans", t["zh-Hans"].murattal.surahs(3, 114), "3/114 章"],
  ];
  it.each(cases)("%s: %s", (_code, actual, expected) => {
    expect(actual).toBe(expected);
  });

  // How many different noun forms a count takes: the categories each language lists.
  const forms: [Locale, number][] = [
    ["id", 1],
    ["en", 2],
    ["ms", 1],
    ["tr", 1],
    ["fr", 2],
    ["bn", 1],
    ["ru", 3],
    ["zh-Hans", 1],
  ];
  it.each(forms)("%s counts ayat with %d noun form(s)", (code, n) => {
    const nouns = new Set<string>();
    for (let i = 0; i <= 200; i++) {
      nouns.add(CATALOGUES[code].reader.ayatCount(i).replace(formatNumber(code, i), ""));
      nouns.add(CATALOGUES[code].murattal.files(0, i).replace(`0/${formatNumber(code, i)}`, "") + "|file");
    }
    expect(nouns.size).toBe(2 * n);
  });

  it("uses the language's grouping with Latin digits", () => {
    expect(CATALOGUES.en.murattal.files(0, 6236)).toBe("0/6,236 files");
    expect(CATALOGUES.ru.murattal.files(0, 6236)).toBe(`0/${formatNumber("ru", 6236)} файлов`);
    expect(CATALOGUES.bn.murattal.files(0, 6236)).toBe("0/6,236টি ফাইল");
  });

  it("shows only Latin digits in Bengali", () => {
    for (const [path, text] of rendered("bn")) expect(text, path).not.toMatch(/[\u09E6-\u09EF]/);
    expect(CATALOGUES.bn.search.pageRef(604)).toBe("পৃ. 604");
    expect(CATALOGUES.bn.mushaf.page(604)).toContain("604");
  });
});

// The fixed English texts of the interface, verbatim.
const QUOTED: [string, string][] = [
  ["common.open", "Open"],
  ["common.close", "Close"],
  ["common.loading", "Loading…"],
  ["common.retry", "Try again"],
  ["common.save", "Save"],
  ["common.cancel", "Cancel"],
  ["common.readOnly", "Changes cannot be saved: Lumara's data folder is read-only. Reading and search work as usual."],
  ["common.diskFull", "Changes cannot be saved: the disk is full. Reading and search work as usual."],
  ["nav.main", "Main"],
  ["nav.home", "Main menu"],
  ["nav.homeShort", "Menu"],
  ["nav.resize", "Resize"],
  ["nav.read.label", "Read"],
  ["nav.read.hint", "ayat or mushaf"],
  ["nav.search.label", "Search"],
  ["nav.search.hint", "translation and Arabic text"],
  ["nav.history.label", "History"],
  ["nav.history.hint", "bookmarks and favourites"],
  ["nav.murattal.label", "Recitation"],
  ["nav.murattal.hint", "download and choose a reciter"],
  ["nav.about.label", "Info"],
  ["nav.about.hint", "version, sources, licences, contact"],
  ["nav.collapse", "Collapse menu"],
  ["nav.expand", "Expand menu"],
  ["nav.minimize", "Minimise window"],
  ["setup.intro", "Preparing the data for the first time. After this the app works without the internet."],
  ["setup.pick", "Choose the app's language, then start."],
  ["setup.start", "Start"],
  ["setup.licence", "Licence"],
  ["setup.steps.text", "installing the Qur'an text"],
  ["setup.steps.tajweed", "mapping the tajweed"],
  ["setup.steps.translation", "installing the translation and the search index"],
  ["setup.steps.stems", "preparing root-word search"],
  ["setup.steps.mushaf", "installing 606 fonts and 604 mushaf pages"],
  ["setup.kinds.text", "Qur'an text"],
  ["setup.kinds.tajweed", "Tajweed colours"],
  ["setup.kinds.translation", "Translation"],
  ["setup.kinds.mushaf", "Mushaf pages"],
  ["setup.steps.done", "done"],
  ["setup.steps.waiting", "waiting for another copy of Lumara to finish preparing the data"],
  ["sources.tanzil-uthmani.name", "Qur'an text (Tanzil Uthmani v1.1)"],
  ["sources.tanzil-uthmani.attribution", "Qur'an text: Tanzil Project"],
  ["sources.kfgqpc-v4.name", "Colour-coded tajweed Madinah mushaf (KFGQPC V4, 604 pages)"],
  ["licences.cc-by-3.0-tanzil", "Creative Commons Attribution 3.0 (the text may not be changed; the Tanzil Project is credited as the source)"],
  ["reader.meccan", "Meccan"],
  ["reader.medinan", "Medinan"],
  ["reader.repeat", "Repeat to memorise"],
  ["reader.juz", "Juz"],
  ["reader.surah", "Surah"],
  ["reader.page", "Page"],
  ["reader.prevSurah", "Previous surah"],
  ["reader.nextSurah", "Next surah"],
  ["reader.playing", "Playing"],
  ["reader.memorising", "Memorising"],
  ["reader.stop", "Stop"],
  ["reader.stopRepeat", "Stop repeating"],
  ["reader.toolbar", "Reading navigation"],
  ["reader.play", "Play the recitation"],
  ["reader.fullscreen", "Full screen"],
  ["reader.toAyat", "Switch to the Ayat view"],
  ["reader.toMushaf", "Switch to the Mushaf view"],
  ["reader.exitFullscreen", "Leave full screen"],
  ["reader.goTo", "Go to"],
  ["reader.needReciterTitle", "Recitation not ready yet"],
  ["reader.needReciter", "To play the recitation, first download a reciter's voice in the Recitation menu and choose that reciter. Play works as soon as its first ayah is on disk; there is no need to wait for the download to finish."],
  ["reader.openMurattal", "Open the Recitation menu"],
  ["reader.backToList", "Back to the list"],
  ["settings.title", "Reading settings"],
  ["settings.language", "Language"],
  ["settings.importing", "Installing this language's translation"],
  ["settings.translation", "Translation"],
  ["settings.tajweed", "Tajweed colours"],
  ["settings.view", "View"],
  ["settings.viewAyat", "Ayat"],
  ["settings.viewMushaf", "Mushaf"],
  ["settings.viewTitle", "Display mode"],
  ["settings.viewHint", "How the Qur'an is shown. Ayat: ayah by ayah with its translation, in the font and size you choose. Mushaf: pages like the printed Madinah mushaf."],
  ["settings.bold", "Bold"],
  ["settings.theme", "Theme"],
  ["settings.themeSystem", "System"],
  ["settings.themeLight", "Light"],
  ["settings.themeDark", "Dark"],
  ["settings.reciter", "Reciter"],
  ["settings.noReciter", "No recitation"],
  ["settings.partial", "partial"],
  ["settings.noReciters", "Recitation: download a reciter in the Recitation menu."],
  ["settings.font", "Font"],
  ["settings.size", "Size"],
  ["settings.smaller", "Smaller text"],
  ["settings.larger", "Larger text"],
  ["settings.shortcuts", "Shortcuts: F full screen · T translation · J tajweed · B bold · ← → turn the page · Shift+↓ ↑ next or previous ayah · Shift+PgDn PgUp next or previous surah"],
  ["settings.mushafTranslation", "Sideways: off = two pages side by side; on = one page with its translation"],
  ["player.region", "Recitation player"],
  ["player.prev", "Previous ayah"],
  ["player.next", "Next ayah"],
  ["player.loading", "Loading"],
  ["player.pause", "Pause"],
  ["player.play", "Play"],
  ["player.stop", "Stop"],
  ["picker.filter", "Find a surah (name or number)"],
  ["picker.list", "Surah"],
  ["picker.ayah", "Ayah"],
  ["picker.noMatch", "No surah matches."],
  ["ayah.bookmark", "Bookmark this ayah"],
  ["ayah.removeBookmark", "Remove bookmark"],
  ["ayah.star", "Add to favourites"],
  ["ayah.removeStar", "Remove from favourites"],
  ["ayah.playFrom", "Play the recitation from this ayah"],
  ["ayah.play", "Play"],
  ["ayah.footnotes", "Footnotes"],
  ["repeat.from", "From"],
  ["repeat.to", "To"],
  ["repeat.perAyah", "Repeat each ayah"],
  ["repeat.rounds", "Repeat the range"],
  ["repeat.endless", "endlessly"],
  ["repeat.start", "Start"],
  ["repeat.stop", "Stop"],
  ["repeat.help", "The player repeats each ayah as often as chosen, then moves on to the next; at the end of the range it starts again, for the chosen number of rounds."],
  ["mushaf.loadingPage", "Loading the page…"],
  ["mushaf.pageMissing", "Page not available."],
  ["mushaf.translationFailed", "The translation could not be loaded."],
  ["mushaf.nextPage", "Next page (←)"],
  ["mushaf.prevPage", "Previous page (→)"],
  ["mushaf.playThis", "Play this page"],
  ["mushaf.swipeUp", "swipe up for the translation"],
  ["mushaf.swipeDown", "Swipe down for the mushaf"],
  ["search.placeholder", "Search for words in the translation, or Arabic text"],
  ["search.submit", "Search"],
  ["search.history", "Recent searches"],
  ["search.clearHistory", "Clear history"],
  ["search.clear", "Clear"],
  ["search.clearHistoryAsk", "Clear the search history?"],
  ["search.clearHistoryHint", "The list of recent searches will be emptied."],
  ["search.none", "No results."],
  ["search.closest", "no ayah contains every word; these are the closest"],
  ["search.truncated", "Only the first 120 characters of the query were searched."],
  ["search.order", "Order"],
  ["search.orders.mushaf", "Mushaf order"],
  ["search.orders.relevance", "Best match"],
  ["bookmarks.empty", "No bookmarks yet. Press the bookmark icon beside an ayah in the reader to save a place."],
  ["bookmarks.remove", "Remove bookmark"],
  ["starred.empty", "No favourites yet. Press the star beside an ayah, or long-press an ayah in the mushaf and choose Favourites."],
  ["starred.remove", "Remove from favourites"],
  ["history.title", "History"],
  ["history.bookmarks", "Bookmark"],
  ["history.favorites", "Favourites"],
  ["history.lastRead", "Last read"],
  ["history.resume", "Continue"],
  ["history.sort", "Sort"],
  ["history.sorts.newest", "Newest"],
  ["history.sorts.oldest", "Oldest"],
  ["history.sorts.mushaf", "Mushaf order"],
  ["history.clear", "Delete"],
  ["history.clearBookmarks", "Delete all bookmarks?"],
  ["history.clearFavorites", "Delete all favourites?"],
  ["murattal.title", "Recitation"],
  ["murattal.terms", "Source terms"],
  ["murattal.installed", "installed"],
  ["murattal.inUse", "In use"],
  ["murattal.noneYet", "No reciter downloaded yet. Pick one under the other reciters."],
  ["murattal.use", "Use"],
  ["murattal.stop", "Stop"],
  ["murattal.resume", "Resume"],
  ["murattal.download", "Download"],
  ["murattal.remove", "Delete the download"],
  ["murattal.removeTitle", "Delete the downloaded recitation?"],
  ["murattal.removeConfirm", "Delete"],
  ["murattal.cancel", "Cancel"],
  ["murattal.removing", "deleting…"],
  ["murattal.current", "Reciter in use"],
  ["murattal.none", "No reciter in use yet. Download one from the list below, then choose Use."],
  ["murattal.downloading", "Downloading"],
  ["murattal.mine", "Downloaded"],
  ["murattal.others", "Other reciters"],
  ["murattal.states.downloading", "downloading"],
  ["murattal.states.stopped", "stopped"],
  ["murattal.states.done", "done"],
  ["murattal.states.stopping", "stopping…"],
  ["murattal.waiting", "Waiting for the internet connection"],
  ["murattal.waitingNote", "The download will continue by itself once the device is back online."],
  ["murattal.trouble.network.title", "The internet connection was lost"],
  ["murattal.trouble.server.title", "The server is not responding properly"],
  ["murattal.trouble.storage.title", "The files could not be saved"],
  ["murattal.trouble.other.title", "The download stopped"],
  ["murattal.trouble.kept", "Everything downloaded so far has been kept, and the download will continue from where it stopped."],
  ["murattal.trouble.retry", "Try again"],
  ["murattal.trouble.dismiss", "Close"],
  ["murattal.trouble.details", "Technical details"],
  ["murattal.trouble.failed", "Something went wrong"],
  ["murattal.notice.channel", "Recitation downloads"],
  ["murattal.notice.downloading", "Downloading the recitation"],
  ["murattal.notice.waiting", "Waiting for the internet connection"],
  ["murattal.notice.done", "Download complete"],
  ["murattal.notice.failed", "The download stopped. Open the app to continue."],
  ["murattal.styles.murattal", "Murattal"],
  ["murattal.styles.mujawwad", "Mujawwad"],
  ["murattal.notes.kuwait", "Kuwait"],
  ["murattal.notes.egypt", "Egypt"],
  ["murattal.notes.saudi", "Saudi Arabia"],
  ["murattal.notes.syria", "Syria"],
  ["murattal.notes.bahrain", "Bahrain"],
  ["murattal.notes.imam_nabawi", "Imam of the Prophet's Mosque"],
  ["murattal.notes.imam_haram", "Imam of the Grand Mosque, Makkah"],
  ["murattal.notes.slow_clear", "slow, clear tartil recitation"],
  ["murattal.notes.smaller", "smaller version"],
  ["murattal.notes.only_32", "only available at 32 kbps"],
  ["murattal.notes.for_learning", "tajweed scholar, a recitation for learning"],
  ["murattal.notes.per_surah", "one recording per surah"],
  ["about.title", "Info"],
  ["about.sources", "Sources and licences"],
  ["about.notInstalled", "not installed yet"],
  ["about.otherTranslations", "Other translations in the app"],
  ["about.otherTranslationsHint", "Installed when their language is first chosen; the same terms as the translation above."],
  ["about.fonts", "Fonts: Amiri, Amiri Quran, Kitab, Inter, Noto Sans Bengali, Noto Sans SC (SIL OFL 1.1). The full licences are in the app's fonts/licenses folder."],
  ["about.version", "Version"],
  ["about.appVersion", "Lumara version"],
  ["about.contact", "Contact"],
  ["about.contactHint", "Questions, suggestions or bug reports:"],
  ["about.sourcesTab", "Sources"],
  ["about.licenceTab", "Licence"],
  ["about.releaseNotes", "Release notes"],
  ["about.freeware", ""],
  ["tajweed.legend", "Tajweed colours"],
  ["tajweed.note", "A learning aid: this colouring is classified automatically and is not a verified mushaf. Check your recitation with a teacher."],
  ["tajweed.credit", "Tajweed:"],
  ["tajweed.creditNote", "(offsets mapped onto the Tanzil v1.1 text)"],
  ["tajweed.rules.hamzat_wasl", "Hamzat al-wasl"],
  ["tajweed.rules.lam_shamsiyyah", "Lam shamsiyyah"],
  ["tajweed.rules.silent", "Silent letter"],
  ["tajweed.rules.ghunnah", "Ghunnah"],
  ["tajweed.rules.ikhfa", "Ikhfa"],
  ["tajweed.rules.ikhfa_shafawi", "Ikhfa shafawi"],
  ["tajweed.rules.idghaam_ghunnah", "Idgham with ghunnah"],
  ["tajweed.rules.idghaam_no_ghunnah", "Idgham without ghunnah"],
  ["tajweed.rules.idghaam_mutajanisayn", "Idgham mutajanisayn"],
  ["tajweed.rules.idghaam_mutaqaribayn", "Idgham mutaqaribayn"],
  ["tajweed.rules.idghaam_shafawi", "Idgham shafawi"],
  ["tajweed.rules.iqlab", "Iqlab"],
  ["tajweed.rules.qalqalah", "Qalqalah"],
  ["tajweed.rules.madd_2", "Natural madd (2 counts)"],
  ["tajweed.rules.madd_246", "Madd 'arid and lin (2, 4 or 6 counts)"],
  ["tajweed.rules.madd_muttasil", "Madd muttasil (4 or 5 counts)"],
  ["tajweed.rules.madd_munfasil", "Madd munfasil (4 or 5 counts)"],
  ["tajweed.rules.madd_6", "Madd lazim (6 counts)"],
];

describe("English texts", () => {
  it.each(QUOTED)("%s", (path, text) => {
    expect(leaf(CATALOGUES.en, path)).toBe(text);
  });

  const functions: [string, string, string][] = [
    ["reader.playFromHere", CATALOGUES.en.reader.playFromHere("Alafasy"), "Play the recitation from here (Alafasy)"],
    ["reader.ayahOfPage", CATALOGUES.en.reader.ayahOfPage(2, 9), "2 of 9 on this page"],
    ["ayah.noteMark", CATALOGUES.en.ayah.noteMark(2), "footnote 2"],
    ["repeat.ayahRange", CATALOGUES.en.repeat.ayahRange(286), "ayah 1 to 286"],
    ["repeat.surahOf", CATALOGUES.en.repeat.surahOf("From"), "From: surah"],
    ["repeat.ayahOf", CATALOGUES.en.repeat.ayahOf("To"), "To: ayah"],
    ["repeat.times", CATALOGUES.en.repeat.times(3), "3×"],
    ["repeat.ayahProgress", CATALOGUES.en.repeat.ayahProgress(2, 7), "ayah 2/7"],
    ["repeat.playProgress", CATALOGUES.en.repeat.playProgress(1, 3), "repeat 1/3"],
    ["repeat.roundProgress", CATALOGUES.en.repeat.roundProgress(2, 5), "round 2/5"],
    ["repeat.roundProgress endless", CATALOGUES.en.repeat.roundProgress(2, null), "round 2"],
    ["mushaf.page", CATALOGUES.en.mushaf.page(12), "Page 12"],
    ["mushaf.pageTranslation", CATALOGUES.en.mushaf.pageTranslation(12), "Translation of page 12"],
    ["mushaf.chip", CATALOGUES.en.mushaf.chip(2, "Al-Baqarah", "22–23"), "Juz 2 · Al-Baqarah · 22–23"],
    ["mushaf.playFrom", CATALOGUES.en.mushaf.playFrom("22–23"), "Play from page 22–23 (P)"],
    ["search.corrected", CATALOGUES.en.search.corrected("a → b"), "Spelling adjusted: a → b"],
    ["search.pageRef", CATALOGUES.en.search.pageRef(45), "p. 45"],
    ["search.showMore", CATALOGUES.en.search.showMore(100), "Show 100 more"],
    ["history.clearHint", CATALOGUES.en.history.clearHint(4), "4 items will be deleted. The place last read is kept."],
    ["history.clearHint", CATALOGUES.en.history.clearHint(1), "1 item will be deleted. The place last read is kept."],
    [
      "murattal.removeBody",
      CATALOGUES.en.murattal.removeBody("X", "≈ 1 GB"),
      "All of X’s files (≈ 1 GB) are deleted from this device. You can download them again at any time.",
    ],
    [
      "murattal.sourceName",
      CATALOGUES.en.murattal.sourceName("X", "Murattal", 128),
      "Recitation by X (Murattal, 128 kbps)",
    ],
    ["murattal.sourceAttribution", CATALOGUES.en.murattal.sourceAttribution("X", "H"), "Recitation: X · Source: H"],
    [
      "murattal.trouble.server.body",
      CATALOGUES.en.murattal.trouble.server.body("X", "H"),
      "The H server did not send the files of X as expected. Please try again in a little while.",
    ],
    ["about.versionLine", CATALOGUES.en.about.versionLine("1.1", "D"), "version 1.1 · installed D"],
    [
      "errors.no_timing",
      CATALOGUES.en.errors.no_timing("9"),
      "The source has no ayah timing for surah 9 of this reciter; choose another reciter for this surah.",
    ],
    ["errors.download_busy", CATALOGUES.en.errors.download_busy(""), "Another download is running."],
  ];
  it.each(functions)("%s", (_path, actual, expected) => {
    expect(actual).toBe(expected);
  });
});

describe("traits of the other languages", () => {
  const screens: [Locale, string[], string, string][] = [
    ["id", ["Baca", "Cari", "Riwayat", "Murattal", "Info"], "hal. 5", "Juz 2"],
    ["ms", ["Baca", "Carian", "Sejarah", "Bacaan", "Info"], "hlm. 5", "Juzuk 2"],
    ["tr", ["Oku", "Arama", "Geçmiş", "Tilavet", "Bilgi"], "s. 5", "Cüz 2"],
    ["fr", ["Lire", "Rechercher", "Historique", "Récitation", "Infos"], "p. 5", "Juz’ 2"],
    ["bn", ["পড়ুন", "অনুসন্ধান", "ইতিহাস", "তিলাওয়াত", "তথ্য"], "পৃ. 5", "পারা 2"],
    ["ru", ["Читать", "Поиск", "История", "Чтение", "Инфо"], "с. 5", "Джуз 2"],
    ["zh-Hans", ["阅读", "搜索", "记录", "诵读", "信息"], "第 5 页", "第 2 卷"],
  ];
  it.each(screens)("%s: screen names, page reference and page chip", (code, names, pageRef, chip) => {
    const { nav, search, mushaf } = CATALOGUES[code];
    expect([nav.read.label, nav.search.label, nav.history.label, nav.murattal.label, nav.about.label]).toEqual(names);
    expect(search.pageRef(5)).toBe(pageRef);
    expect(mushaf.chip(2, "Al-Baqarah", "22–23").startsWith(chip)).toBe(true);
  });

  it("Indonesian quotes", () => {
    const t = CATALOGUES.id;
    expect(t.reader.meccan).toBe("Makkiyah");
    expect(t.history.bookmarks).toBe("Bookmark");
    expect(t.history.favorites).toBe("Favorit");
    expect(t.settings.shortcuts).toBe(
      "Pintasan: F layar penuh · T terjemahan · J tajwid · B tebal · ← → membalik halaman · Shift+↓ ↑ ayat berikut atau sebelumnya · Shift+PgDn PgUp surah berikut atau sebelumnya",
    );
  });

  it("French spacing", () => {
    const t = CATALOGUES.fr;
    expect(t.settings.shortcuts.startsWith("Raccourcis\u00a0:")).toBe(true);
    // Every colon in a French text has a no-break space before it.
    for (const [path, text] of rendered("fr")) {
      if (path.startsWith("errors.") && path !== "errors.other") {
        expect(text.replace("DETAIL-42", ""), path).not.toMatch(/[^\u00a0]:/);
      } else if (path !== "errors.other") {
        expect(text, path).not.toMatch(/[^\u00a0]:/);
      }
    }
  });

  it("Simplified Chinese uses full-width brackets around the arrows", () => {
    expect(CATALOGUES["zh-Hans"].mushaf.nextPage).toBe("下一页（←）");
    expect(CATALOGUES["zh-Hans"].mushaf.prevPage).toBe("上一页（→）");
  });

  it.each(CODES)("%s keeps the keyboard letters and arrows", (code) => {
    const t = CATALOGUES[code];
    for (const key of ["F ", "T ", "J ", "B ", "← →"]) expect(t.settings.shortcuts).toContain(key);
    expect(t.mushaf.playFrom("3")).toMatch(/[(（]P[)）]$/);
    expect(t.mushaf.nextPage).toContain("←");
    expect(t.mushaf.prevPage).toContain("→");
  });
});

describe("no English left in the other catalogues", () => {
  const english = new Map(rendered("en"));
  // Phrases that read the same in the other language and are correct there.
  const same = new Set(["id mushaf.chip", "fr nav.about.hint"]);

  it.each(CODES.filter((c) => c !== "en"))("%s translates every phrase of three words or more", (code) => {
    for (const [path, text] of rendered(code)) {
      const en = english.get(path) ?? "";
      if (en.split(/\s+/).length < 3 || same.has(`${code} ${path}`)) continue;
      expect(text, path).not.toBe(en);
    }
  });

  // English sentences that must not turn up anywhere in another catalogue.
  const phrases = [
    "Try again",
    "Loading",
    "Download complete",
    "Technical details",
    "Something went wrong",
    "No results",
    "Recent searches",
    "Delete all bookmarks",
    "Open the Recitation menu",
    "Waiting for the internet connection",
    "The download stopped",
    "Reading settings",
    "Remove from favourites",
    "Play the recitation",
    "Previous ayah",
    "Other reciters",
    "Release notes",
    "not installed yet",
    "Source terms",
    "Translation:",
    " · Source:",
    "Imam of the",
    "without timing",
  ];
  it.each(CODES.filter((c) => c !== "en"))("%s contains none of the spot-checked English sentences", (code) => {
    const all = rendered(code).map(([, text]) => text);
    for (const phrase of phrases) {
      for (const text of all) expect(text, phrase).not.toContain(phrase);
    }
  });
});

describe("entries for the shipped data", () => {
  const translations: [string, string][] = [
    ["quranenc-indonesian-affairs", "QuranEnc"],
    ["quranenc-english-saheeh", "QuranEnc"],
    ["tanzil-malay-basmeih", "Tanzil"],
    ["quranenc-turkish-rwwad", "QuranEnc"],
    ["quranenc-french-montada", "QuranEnc"],
    ["tanzil-bengali-muhiuddin", "Tanzil"],
    ["tanzil-russian-kuliev", "Tanzil"],
    ["quranenc-chinese-makin", "QuranEnc"],
  ];

  it.each(CODES)("%s credits each translation's publisher in its name and attribution", (code) => {
    const sources = CATALOGUES[code].sources;
    for (const [id, publisher] of translations) {
      const entry = lookup(sources, id);
      expect(entry, id).toBeDefined();
      expect(entry?.name, id).toContain(publisher);
      expect(entry?.attribution, id).toContain(publisher);
    }
  });

  it("names the translators in English", () => {
    const s = CATALOGUES.en.sources;
    expect(s["quranenc-indonesian-affairs"].attribution).toContain("Kementerian Agama Republik Indonesia");
    expect(s["quranenc-english-saheeh"].attribution).toContain("Saheeh International");
    expect(s["tanzil-malay-basmeih"].attribution).toContain("Abdullah Muhammad Basmeih");
    expect(s["quranenc-turkish-rwwad"].attribution).toContain("Rowwad Translation Center");
    expect(s["quranenc-french-montada"].attribution).toContain("Montada Islamic Foundation");
    expect(s["tanzil-bengali-muhiuddin"].attribution).toContain("Muhiuddin Khan");
    expect(s["tanzil-russian-kuliev"].attribution).toContain("Elmir Kuliev");
    expect(s["quranenc-chinese-makin"].attribution).toContain("Ma Jian");
  });

  it.each(CODES)("%s credits the tajweed classifier, the mushaf's publisher and Tanzil's terms", (code) => {
    const t = CATALOGUES[code];
    expect(t.sources["tajweed-dunvel-hafs"].name).toContain("cpfair/quran-tajweed");
    expect(t.sources["tajweed-dunvel-hafs"].attribution).toContain("cpfair/quran-tajweed");
    expect(t.sources["tajweed-dunvel-hafs"].attribution).toContain("CC BY 4.0");
    expect(t.licences["cc-by-4.0-dunvel"]).toContain("cpfair/quran-tajweed");
    expect(t.sources["kfgqpc-v4"].attribution).toContain("King Fahd Glorious Qur'an Printing Complex");
    expect(t.sources["tanzil-uthmani"].attribution).toContain("Tanzil Project");
    expect(t.licences["tanzil-trans"]).toContain("tanzil.net/trans");
    expect(t.reader.creditText).toContain("tanzil.net");
  });

  it.each(CODES)("%s has a licence text for every licence id of the sources and audio hosts", (code) => {
    const licences = CATALOGUES[code].licences;
    for (const id of [
      "cc-by-3.0-tanzil",
      "cc-by-4.0-dunvel",
      "quranenc",
      "tanzil-trans",
      "kfgqpc",
      "alquran-cloud",
      "mp3quran",
    ]) {
      expect(lookup(licences, id), id).toBeTruthy();
    }
  });

  it("names every tajweed rule of the shipped data set", () => {
    const dataDir = resolve(__dirname, "../..", process.env.LUMARA_DATA_DIR ?? "../../shared/data");
    const records = JSON.parse(readFileSync(resolve(dataDir, "bundle/tajweed-dunvel-hafs.json"), "utf8")) as {
      annotations: { rule: string }[];
    }[];
    const rules = new Set(records.flatMap((r) => r.annotations.map((a) => a.rule)));
    expect(rules.size).toBe(18);
    for (const code of CODES) {
      expect(new Set(Object.keys(CATALOGUES[code].tajweed.rules))).toEqual(rules);
    }
  });

  it("looks ids up among own entries only", () => {
    const t = CATALOGUES.en;
    expect(lookup(t.setup.steps, "done")).toBe("done");
    expect(lookup(t.setup.steps, "toString")).toBeUndefined();
    expect(lookup(t.sources, "constructor")).toBeUndefined();
    expect(lookup(t.licences, "hasOwnProperty")).toBeUndefined();
    expect(lookup(t.murattal.notes, "per_surah")).toBe("one recording per surah");
    expect(lookup(t.murattal.styles, "valueOf")).toBeUndefined();
  });
});
