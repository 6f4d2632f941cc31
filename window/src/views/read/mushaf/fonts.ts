// The mushaf fonts: one per page plus the surah header and basmalah fonts,
// served by the core through the mushaf scheme. Each family is registered once
// per document while it loads; a failed load is tried again the next time a
// page needs it. Every family also gets a plain palette (the font's palette 3,
// without the tajweed colours).

export const HEADER_FAMILY = "QPC Header";
export const BASMALAH_FAMILY = "QPC Bismillah";

/** The page font's family: "QPC P12". */
export function pageFamily(page: number): string {
  return `QPC P${page}`;
}

/** The plain palette's name for a palette stem: "--qpc-p12-plain". */
export function plainPalette(name: string): string {
  return `--${name}-plain`;
}

/** A font's address in the mushaf scheme the shell registers. */
export function fontUrl(stem: string): string {
  return `mushaf://localhost/${stem}.woff2`;
}

/** What loading needs from the document; tests give their own. */
export interface FontHost {
  /** Creates the face, adds it to the document's fonts and loads it. */
  load(family: string, url: string): Promise<unknown>;
  /** Inserts one rule into the view's own style sheet; may throw. */
  insertRule(rule: string): void;
}

export interface FontLoader {
  /** Whether the family has finished loading. */
  loaded(family: string): boolean;
  /** Starts loading the family (at most once while it succeeds); resolves when it is usable. */
  load(family: string, palette: string, stem: string): Promise<boolean>;
}

export function makeFontLoader(host: FontHost): FontLoader {
  const requested = new Map<string, Promise<boolean>>();
  const done = new Set<string>();
  return {
    loaded: (family) => done.has(family),
    load(family, palette, stem) {
      const known = requested.get(family);
      if (known) return known;
      const pending = host.load(family, fontUrl(stem)).then(
        () => {
          done.add(family);
          return true;
        },
        () => {
          // Forgotten, so the next page that needs it asks again.
          requested.delete(family);
          return false;
        },
      );
      requested.set(family, pending);
      try {
        host.insertRule(`@font-palette-values ${plainPalette(palette)} { font-family: "${family}"; base-palette: 3; }`);
      } catch {
        // A web view without palette rules draws the colour palette.
      }
      return pending;
    },
  };
}

let sheet: CSSStyleSheet | null | undefined;

/** The document's own constructed sheet for the palette rules, or null where there is none. */
function paletteSheet(): CSSStyleSheet | null {
  if (sheet !== undefined) return sheet;
  try {
    const made = new CSSStyleSheet();
    document.adoptedStyleSheets = [...document.adoptedStyleSheets, made];
    sheet = made;
  } catch {
    sheet = null;
  }
  return sheet;
}

const documentHost: FontHost = {
  load(family, url) {
    if (typeof FontFace === "undefined" || typeof document === "undefined" || !document.fonts) {
      return Promise.reject(new Error("no font loading here"));
    }
    // "block": text in a font that is still loading stays invisible instead of
    // showing the page's glyph codes in a fallback font.
    const face = new FontFace(family, `url("${url}") format("woff2")`, { display: "block" });
    document.fonts.add(face);
    return face.load();
  },
  insertRule(rule) {
    const target = paletteSheet();
    if (target) target.insertRule(rule, target.cssRules.length);
  },
};

const documentLoader = makeFontLoader(documentHost);

/** Loads a mushaf font into the document (see FontLoader.load). */
export function loadFont(family: string, palette: string, stem: string): Promise<boolean> {
  return documentLoader.load(family, palette, stem);
}

/** Whether a mushaf font of the document has loaded. */
export function fontLoaded(family: string): boolean {
  return documentLoader.loaded(family);
}

/** Loads the font of a page. */
export function loadPageFont(page: number): Promise<boolean> {
  return loadFont(pageFamily(page), `qpc-p${page}`, `p${page}`);
}

/** Loads the header and basmalah fonts. */
export function loadFrameFonts(): void {
  void loadFont(HEADER_FAMILY, "qpc-header", "header");
  void loadFont(BASMALAH_FAMILY, "qpc-bismillah", "bismillah");
}
