// The page map is read at build time from the shared data folder (see
// vite.config.ts), so the window and the core compile the same table.
declare module "virtual:page-map" {
  /** The first ayah (surah, ayah) of each page 1..604, ascending. */
  export const pages: readonly (readonly [number, number])[];
  /** The first ayah of each juz 1..30. */
  export const juz: readonly (readonly [number, number])[];
  /** The number of ayat of each surah 1..114. */
  export const ayat: readonly number[];
}
