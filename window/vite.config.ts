/// <reference types="vitest/config" />
import { readFileSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import preact from "@preact/preset-vite";
import tailwindcss from "@tailwindcss/vite";
import { defineConfig, type Plugin } from "vite";

const here = dirname(fileURLToPath(import.meta.url));

// The shared data folder (page map, Kitab font). It is read at build time and
// never copied into the repository.
const dataDir = resolve(here, process.env.LUMARA_DATA_DIR ?? "../../shared/data");
const fontsource = join(here, "node_modules/@fontsource");

/**
 * `virtual:page-map`: the same page map the core compiles, reduced to its three
 * tables (the provenance note stays out of the bundle).
 */
function pageMap(): Plugin {
  const id = "virtual:page-map";
  const file = join(dataDir, "tables/page-map.json");
  return {
    name: "lumara-page-map",
    resolveId: (source) => (source === id ? `\0${id}` : undefined),
    load(loaded) {
      if (loaded !== `\0${id}`) return undefined;
      this.addWatchFile(file);
      const map = JSON.parse(readFileSync(file, "utf8")) as { pages: unknown; juz: unknown; ayat: unknown };
      return [
        `export const pages = ${JSON.stringify(map.pages)};`,
        `export const juz = ${JSON.stringify(map.juz)};`,
        `export const ayat = ${JSON.stringify(map.ayat)};`,
      ].join("\n");
    },
  };
}

interface Face {
  family: string;
  weight: string;
  /** Path of the WOFF2 file on disk. */
  src: string;
  /** Its name under dist/fonts/. */
  file: string;
  range?: string;
}

function unicodeRanges(pkg: string): Record<string, string> {
  return JSON.parse(readFileSync(join(fontsource, pkg, "unicode.json"), "utf8")) as Record<string, string>;
}

function fontsourceFaces(pkg: string, family: string, subsets: string[], weights: number[]): Face[] {
  const ranges = unicodeRanges(pkg);
  const faces: Face[] = [];
  for (const subset of subsets) {
    const key = ranges[subset] !== undefined ? subset : `[${subset}]`;
    const range = ranges[key];
    if (range === undefined) throw new Error(`${pkg}: no subset ${subset}`);
    for (const w of weights) {
      const name = `${pkg}-${subset}-${w}-normal.woff2`;
      faces.push({ family, weight: String(w), src: join(fontsource, pkg, "files", name), file: name, range });
    }
  }
  return faces;
}

function parseRange(range: string): [number, number][] {
  return range.split(",").map((part) => {
    const [a, b] = part.trim().replace(/^U\+/i, "").split("-");
    return [parseInt(a, 16), parseInt(b ?? a, 16)];
  });
}

/**
 * Noto Sans SC is shipped as the slices of the font that hold the characters
 * the interface itself shows in Simplified Chinese (its catalogue, the surah
 * meanings and the language's own name); the rest of the font would add many
 * megabytes to the program. Translation text outside them falls back to the
 * system's fonts.
 */
function chineseSlices(): string[] {
  const text =
    readFileSync(join(here, "src/i18n/catalogues/zh-Hans.ts"), "utf8") +
    readFileSync(join(dataDir, "tables/surah-names/zh-Hans.json"), "utf8") +
    "简体中文";
  const used = new Set<number>();
  for (const ch of text) {
    const cp = ch.codePointAt(0) ?? 0;
    if (cp >= 0x2e80) used.add(cp);
  }
  const ranges = unicodeRanges("noto-sans-sc");
  return Object.entries(ranges)
    .filter(([, range]) => parseRange(range).some(([a, b]) => [...used].some((cp) => cp >= a && cp <= b)))
    .map(([key]) => key.replace(/^\[|\]$/g, ""));
}

function interfaceFaces(): Face[] {
  const kitab = (weight: string, name: string): Face => ({
    family: "Kitab",
    weight,
    src: join(dataDir, "fonts/kitab", name),
    file: name,
  });
  return [
    ...fontsourceFaces("inter", "Inter", ["latin", "latin-ext", "cyrillic"], [400, 500, 600, 700]),
    kitab("400", "Kitab-Regular.woff2"),
    kitab("700", "Kitab-Bold.woff2"),
    ...fontsourceFaces("amiri", "Amiri", ["arabic"], [400, 700]),
    ...fontsourceFaces("amiri-quran", "Amiri Quran", ["arabic"], [400]),
    ...fontsourceFaces("noto-sans-bengali", "Noto Sans Bengali", ["bengali"], [400, 500, 600, 700]),
    ...fontsourceFaces("noto-sans-sc", "Noto Sans SC", chineseSlices(), [400, 700]),
  ];
}

const LICENCES: [string, string][] = [
  ["Inter-OFL.txt", join(fontsource, "inter/LICENSE")],
  ["Amiri-OFL.txt", join(fontsource, "amiri/LICENSE")],
  ["AmiriQuran-OFL.txt", join(fontsource, "amiri-quran/LICENSE")],
  ["NotoSansBengali-OFL.txt", join(fontsource, "noto-sans-bengali/LICENSE")],
  ["NotoSansSC-OFL.txt", join(fontsource, "noto-sans-sc/LICENSE")],
  ["Kitab-OFL.txt", join(dataDir, "fonts/kitab/OFL.txt")],
];

/**
 * Puts the interface fonts and their licences into dist/fonts/ and their
 * @font-face rules at the end of the one style sheet. Only the build does
 * this; the tests and the development server draw with fallback fonts.
 */
function interfaceFonts(): Plugin {
  return {
    name: "lumara-fonts",
    apply: "build",
    generateBundle: {
      // After Vite has emitted the style sheet.
      order: "post",
      handler(_options, bundle) {
      const faces = interfaceFaces();
      for (const face of faces) {
        this.emitFile({ type: "asset", fileName: `fonts/${face.file}`, source: readFileSync(face.src) });
      }
      for (const [name, path] of LICENCES) {
        this.emitFile({ type: "asset", fileName: `fonts/licenses/${name}`, source: readFileSync(path) });
      }
      const rules = faces
        .map(
          (f) =>
            `@font-face{font-family:"${f.family}";font-style:normal;font-weight:${f.weight};font-display:swap;` +
            `src:url(fonts/${f.file}) format("woff2")${f.range ? `;unicode-range:${f.range}` : ""}}`,
        )
        .join("");
      // The document preloads some of these faces by name (index.html): a name that
      // is not emitted would be fetched in vain, so it stops the build.
      const html = bundle["index.html"];
      const emitted = new Set(faces.map((f) => f.file));
      if (html && html.type === "asset") {
        for (const [, name] of String(html.source).matchAll(/rel="preload" href="\.\/fonts\/([^"]+)"/g)) {
          if (!emitted.has(name)) throw new Error(`lumara-fonts: index.html preloads fonts/${name}, which is not built`);
        }
      }
      const css = Object.values(bundle).find((item) => item.type === "asset" && item.fileName === "app.css");
      if (!css || css.type !== "asset") throw new Error("lumara-fonts: app.css is missing from the bundle");
      css.source = `${rules}${String(css.source)}`;
      },
    },
  };
}

// The build is embedded into the native binary and served from memory as
// app://localhost/index.html, so it must stay exactly one document, one script
// and one style sheet (plus fonts/), with relative paths and fixed names.
export default defineConfig({
  base: "./",
  plugins: [preact({ prerender: { enabled: false } }), tailwindcss(), pageMap(), interfaceFonts()],
  build: {
    outDir: "dist",
    emptyOutDir: true,
    assetsDir: "",
    cssCodeSplit: false,
    // The page's CSP allows no data: scripts or fonts; keep assets as files.
    assetsInlineLimit: 0,
    modulePreload: false,
    sourcemap: false,
    rolldownOptions: {
      output: {
        codeSplitting: false,
        entryFileNames: "app.js",
        assetFileNames: (asset) => {
          const name = asset.names[0] ?? "";
          if (name.endsWith(".css")) return "app.css";
          if (/\.(woff2?|ttf|otf)$/.test(name)) return "fonts/[name][extname]";
          return "[name][extname]";
        },
      },
    },
  },
  test: {
    environment: "happy-dom",
    include: ["tests/**/*.test.{ts,tsx}"],
    restoreMocks: true,
  },
});
