// The shape every catalogue has. Each language fills exactly these leaves, in
// this order; message functions take the same arguments in every language.
import type { ErrorMessages } from "../../api/errors";

export const SETUP_STEPS = ["text", "tajweed", "translation", "stems", "mushaf", "done", "waiting"] as const;
export type SetupStep = (typeof SETUP_STEPS)[number];

export const SOURCE_KINDS = ["text", "tajweed", "translation", "mushaf"] as const;
export type SourceKind = (typeof SOURCE_KINDS)[number];

/** A source's display name and the line that credits it. */
export interface SourceEntry {
  name: string;
  attribution: string;
}

export interface Catalogue {
  common: {
    open: string;
    close: string;
    loading: string;
    retry: string;
    /** Not shown by the desktop window. */
    save: string;
    cancel: string;
    /** Shown while the store is opened read-only. */
    readOnly: string;
    diskFull: string;
  };
  nav: {
    main: string;
    home: string;
    homeShort: string;
    resize: string;
    read: { label: string; hint: string };
    search: { label: string; hint: string };
    history: { label: string; hint: string };
    murattal: { label: string; hint: string };
    about: { label: string; hint: string };
    collapse: string;
    expand: string;
    minimize: string;
  };
  setup: {
    intro: string;
    pick: string;
    start: string;
    licence: string;
    steps: Record<SetupStep, string>;
    /** What each kind of source is, in plain words, for the setup screen's list. */
    kinds: Record<SourceKind, string>;
  };
  /** By source id, as the core's source catalogue names them. */
  sources: {
    "tanzil-uthmani": SourceEntry;
    "tajweed-dunvel-hafs": SourceEntry;
    "quranenc-indonesian-affairs": SourceEntry;
    "quranenc-english-saheeh": SourceEntry;
    "tanzil-malay-basmeih": SourceEntry;
    "quranenc-turkish-rwwad": SourceEntry;
    "quranenc-french-montada": SourceEntry;
    "tanzil-bengali-muhiuddin": SourceEntry;
    "tanzil-russian-kuliev": SourceEntry;
    "quranenc-chinese-makin": SourceEntry;
    "kfgqpc-v4": SourceEntry;
  };
  /** By licence id of the sources and of the audio hosts. */
  licences: {
    "cc-by-3.0-tanzil": string;
    "cc-by-4.0-dunvel": string;
    quranenc: string;
    "tanzil-trans": string;
    kfgqpc: string;
    "alquran-cloud": string;
    mp3quran: string;
  };
  reader: {
    meccan: string;
    medinan: string;
    ayatCount: (n: number) => string;
    repeat: string;
    playFromHere: (reciter: string) => string;
    juz: string;
    surah: string;
    page: string;
    prevSurah: string;
    nextSurah: string;
    creditText: string;
    playing: string;
    memorising: string;
    stop: string;
    stopRepeat: string;
    toolbar: string;
    play: string;
    fullscreen: string;
    toAyat: string;
    toMushaf: string;
    exitFullscreen: string;
    goTo: string;
    needReciterTitle: string;
    needReciter: string;
    openMurattal: string;
    backToList: string;
    ayahOfPage: (i: number, n: number) => string;
  };
  settings: {
    title: string;
    language: string;
    importing: string;
    translation: string;
    tajweed: string;
    view: string;
    viewAyat: string;
    viewMushaf: string;
    viewTitle: string;
    viewHint: string;
    bold: string;
    theme: string;
    themeSystem: string;
    themeLight: string;
    themeDark: string;
    reciter: string;
    noReciter: string;
    partial: string;
    noReciters: string;
    font: string;
    size: string;
    smaller: string;
    larger: string;
    shortcuts: string;
    mushafTranslation: string;
  };
  player: {
    region: string;
    prev: string;
    next: string;
    loading: string;
    pause: string;
    play: string;
    stop: string;
  };
  picker: {
    filter: string;
    list: string;
    ayah: string;
    /** Shown in place of the list when the filter finds no surah. */
    noMatch: string;
    /** Why an ayah number was refused: the range the surah has, as formatted numbers. */
    ayahRange: (from: string, to: string) => string;
  };
  ayah: {
    bookmark: string;
    removeBookmark: string;
    star: string;
    removeStar: string;
    playFrom: string;
    play: string;
    footnotes: string;
    /** The accessible name of a footnote marker in a translation. */
    noteMark: (n: number) => string;
  };
  repeat: {
    ayahRange: (n: number) => string;
    from: string;
    to: string;
    surahOf: (label: string) => string;
    ayahOf: (label: string) => string;
    perAyah: string;
    rounds: string;
    endless: string;
    times: (n: number) => string;
    start: string;
    stop: string;
    help: string;
    ayahProgress: (i: number, n: number) => string;
    playProgress: (p: number, n: number) => string;
    /** Without a total (null or left out) for endless rounds. */
    roundProgress: (r: number, total?: number | null) => string;
  };
  mushaf: {
    loadingPage: string;
    pageMissing: string;
    page: (n: number) => string;
    translationFailed: string;
    pageTranslation: (n: number) => string;
    /** `pages` is the page text as shown: one page, or two joined by an en dash. */
    chip: (juz: number, surah: string, pages: string) => string;
    nextPage: string;
    prevPage: string;
    playFrom: (pages: string) => string;
    playThis: string;
    /** Touch variant only. */
    swipeUp: string;
    /** Touch variant only. */
    swipeDown: string;
  };
  search: {
    placeholder: string;
    submit: string;
    history: string;
    clearHistory: string;
    clear: string;
    clearHistoryAsk: string;
    clearHistoryHint: string;
    none: string;
    results: (n: number, more: boolean) => string;
    closest: string;
    corrected: (list: string) => string;
    /** The button that loads the next page of hits, with how many it adds. */
    showMore: (n: number) => string;
    /** Said when only the query's first 120 characters were searched. */
    truncated: string;
    pageRef: (n: number) => string;
    order: string;
    orders: { mushaf: string; relevance: string };
  };
  bookmarks: {
    empty: string;
    remove: string;
  };
  starred: {
    empty: string;
    remove: string;
  };
  history: {
    title: string;
    bookmarks: string;
    favorites: string;
    lastRead: string;
    resume: string;
    sort: string;
    sorts: { newest: string; oldest: string; mushaf: string };
    clear: string;
    clearBookmarks: string;
    clearFavorites: string;
    clearHint: (n: number) => string;
  };
  murattal: {
    title: string;
    intro: (hosts: string) => string;
    terms: string;
    installed: string;
    files: (done: number, total: number) => string;
    surahs: (done: number, total: number) => string;
    untimed: (n: number) => string;
    inUse: string;
    noneYet: string;
    use: string;
    stop: string;
    resume: string;
    download: string;
    remove: string;
    removeTitle: string;
    removeBody: (what: string, size: string) => string;
    removeConfirm: string;
    cancel: string;
    removing: string;
    sourceName: (reciter: string, style: string, bitrate: number) => string;
    sourceAttribution: (reciter: string, host: string) => string;
    current: string;
    none: string;
    downloading: string;
    mine: string;
    others: string;
    /** downloading, stopped and done are not shown by the desktop window. */
    states: { downloading: string; stopped: string; done: string; stopping: string };
    waiting: string;
    waitingNote: string;
    trouble: {
      network: { title: string; body: (reciter: string) => string };
      server: { title: string; body: (reciter: string, host: string) => string };
      storage: { title: string; body: (reciter: string) => string };
      other: { title: string; body: (reciter: string) => string };
      kept: string;
      retry: string;
      dismiss: string;
      details: string;
      failed: string;
    };
    /** Download notification of the touch variant. */
    notice: { channel: string; downloading: string; waiting: string; done: string; failed: string };
    /** By reciter style. */
    styles: { murattal: string; mujawwad: string };
    /** By note key of the reciter catalogue. */
    notes: {
      kuwait: string;
      egypt: string;
      saudi: string;
      syria: string;
      bahrain: string;
      imam_nabawi: string;
      imam_haram: string;
      slow_clear: string;
      smaller: string;
      only_32: string;
      for_learning: string;
      per_surah: string;
    };
  };
  about: {
    title: string;
    sources: string;
    versionLine: (version: string, date: string) => string;
    notInstalled: string;
    otherTranslations: string;
    otherTranslationsHint: string;
    fonts: string;
    version: string;
    appVersion: string;
    /** Followed by the download link and a full stop. */
    site: string;
    contact: string;
    contactHint: string;
    sourcesTab: string;
    licenceTab: string;
    releaseNotes: string;
    freeware: string;
  };
  tajweed: {
    legend: string;
    note: string;
    credit: string;
    creditNote: string;
    /** By rule name of the tajweed data. */
    rules: {
      hamzat_wasl: string;
      lam_shamsiyyah: string;
      silent: string;
      ghunnah: string;
      ikhfa: string;
      ikhfa_shafawi: string;
      idghaam_ghunnah: string;
      idghaam_no_ghunnah: string;
      idghaam_mutajanisayn: string;
      idghaam_mutaqaribayn: string;
      idghaam_shafawi: string;
      iqlab: string;
      qalqalah: string;
      madd_2: string;
      madd_246: string;
      madd_muttasil: string;
      madd_munfasil: string;
      madd_6: string;
    };
  };
  /** By error code; each takes the error's detail. */
  errors: ErrorMessages;
}
