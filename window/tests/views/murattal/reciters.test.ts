import { describe, expect, it } from "vitest";
import type { ReciterRow } from "../../../src/api/types";
import { CATALOGUES } from "../../../src/i18n/catalogues";
import { formatters } from "../../../src/i18n/format";
import {
  AVATAR_COLOURS,
  avatarColour,
  detailLine,
  initialTab,
  initials,
  mineList,
  othersList,
  percentage,
  progressText,
  sizeText,
  troubleCategory,
} from "../../../src/views/murattal/reciters";
import { usableReciter } from "../../../src/views/reader-settings/reciters";
import { makeStatus, reciterRow } from "../../helpers/fakeCore";

const en = CATALOGUES.en;
const num = formatters("en").num;

describe("percentage", () => {
  it.each([
    [0, 0, 0],
    [0, 6236, 0],
    [6235, 6236, 99],
    [6236, 6236, 100],
    [3118, 6236, 50],
    [1, 200, 1],
    // More done than planned (a final event's 6236 over a smaller plan) is complete.
    [6236, 6000, 100],
  ])("%i of %i is %i%%", (done, total, expected) => {
    expect(percentage(done, total)).toBe(expected);
  });
});

describe("progressText", () => {
  it.each([
    ["per_surah", 600, 6236, 12, "10% · 12/114 surahs"],
    ["per_ayah", 1234, 6236, 0, "20% · 1,234/6,236 files"],
    ["per_ayah", 6235, 6236, 0, "99% · 6,235/6,236 files"],
    ["per_ayah", 0, 1, 0, "0% · 0/1 file"],
    // Any kind other than per_surah counts files.
    ["something", 5, 10, 3, "50% · 5/10 files"],
  ])("%s %i/%i (%i surahs) → %s", (kind, done, total, surahs, expected) => {
    expect(progressText(en, num, kind, done, total, surahs)).toBe(expected);
  });

  it("formats numbers in the interface language", () => {
    const id = CATALOGUES.id;
    expect(progressText(id, formatters("id").num, "per_ayah", 1234, 6236, 0)).toMatch(/^20% · 1\.234\/6\.236 /);
  });
});

describe("sizeText", () => {
  it.each([
    [1_500_000_000, "1.5 GB"],
    [1_000_000_000, "1.0 GB"],
    [1_209_600_000, "1.2 GB"],
    [1_499_999, "1 MB"],
    [999_999_999, "1,000 MB"],
    [0, "0 MB"],
    [499_999, "0 MB"],
  ])("%i bytes → %s", (bytes, expected) => {
    expect(sizeText(num, bytes)).toBe(expected);
  });

  it("uses the language's decimal separator", () => {
    expect(sizeText(formatters("id").num, 1_500_000_000)).toBe("1,5 GB");
  });
});

describe("detailLine", () => {
  const base: Partial<ReciterRow> = { name: "X", bitrate: 128, bytes: 1_152_000_000, notes: ["per_surah", "saudi"], kind: "per_surah" };
  it.each<[string, Partial<ReciterRow>, string]>([
    ["nothing on disk", {}, "one file per surah · Saudi Arabia · Murattal · 128 kbps · ≈ 1.2 GB"],
    ["installed", { installed: true, on_disk: 9, files: 6236, surahs: 114 }, "one file per surah · Saudi Arabia · Murattal · 128 kbps · ≈ 1.2 GB · installed"],
    ["partial", { on_disk: 9, files: 600, surahs: 12 }, "one file per surah · Saudi Arabia · Murattal · 128 kbps · ≈ 1.2 GB · 10% · 12/114 surahs"],
    [
      "untimed ayat",
      { installed: true, on_disk: 9, untimed: 2 },
      "one file per surah · Saudi Arabia · Murattal · 128 kbps · ≈ 1.2 GB · installed · 2 ayat without timing at the source (skipped)",
    ],
    ["unknown note and style", { notes: ["mystery"], style: "tartil" }, "mystery · tartil · 128 kbps · ≈ 1.2 GB"],
  ])("%s", (_, over, expected) => {
    expect(detailLine(en, num, reciterRow({ id: "r", ...base, ...over }))).toBe(expected.replace("one file per surah", en.murattal.notes.per_surah));
  });
});

describe("avatar", () => {
  it.each([
    ["Saad Al-Ghamdi", "SG"],
    ["Abu Bakr Ash-Shaatree", "AS"],
    ["Mahmoud Khalil Al-Husary", "MH"],
    ["Sa'ud ash-Shuraym", "SS"],
    ["Ali Abdur-Rahman al-Huthaify", "AH"],
    ["Abdurrahmaan As-Sudais", "AS"],
    ["Maher Al Muaiqly", "MM"],
    ["AbdulBaset AbdulSamad (Murattal)", "AA"],
    ["Ad-Dossari", "D"],
    ["al-someone", ""],
  ])("%s → %s", (name, expected) => {
    expect(initials(name)).toBe(expected);
  });

  it("picks the colour by the sum of the character codes", () => {
    // "AB" = 65 + 66 = 131, 131 % 8 = 3.
    expect(avatarColour("AB")).toBe(AVATAR_COLOURS[3]);
    expect(avatarColour("")).toBe(AVATAR_COLOURS[0]);
    expect(avatarColour("Saad Al-Ghamdi")).toBe(avatarColour("Saad Al-Ghamdi"));
  });
});

describe("troubleCategory", () => {
  it.each([
    ["network", "network"],
    ["download", "server"],
    ["download_interrupted", "server"],
    ["not_mp3", "server"],
    ["too_large", "server"],
    ["no_timing", "server"],
    ["bad_timing", "server"],
    ["no_playable_timing", "server"],
    ["io", "storage"],
    ["write_interrupted", "storage"],
    ["database", "storage"],
    ["invalid", "other"],
    ["something_new", "other"],
  ])("%s → %s", (code, expected) => {
    expect(troubleCategory(code)).toBe(expected);
  });
});

describe("lists", () => {
  const rows = [
    reciterRow({ id: "z", name: "Zed", files: 10, on_disk: 1 }),
    reciterRow({ id: "b", name: "bravo" }),
    reciterRow({ id: "a", name: "Alpha", files: 6236, installed: true, on_disk: 1 }),
    reciterRow({ id: "p", name: "Partial-none", on_disk: 5 }),
    reciterRow({ id: "c", name: "Charlie", downloading: true }),
  ];
  const ids = (list: { id: string }[]) => list.map((r) => r.id);

  it("sorts by name, leaves the job's reciter out, and splits by files on disk", () => {
    expect(ids(mineList(rows, null))).toEqual(["a", "z"]);
    expect(ids(mineList(rows, "z"))).toEqual(["a"]);
    // A partial reciter with bytes but no playable file is not usable yet.
    expect(ids(othersList(rows, null))).toEqual(["b", "c", "p"]);
    expect(ids(othersList(rows, "c"))).toEqual(["b", "p"]);
  });

  it("opens on mine when any reciter is usable", () => {
    expect(initialTab(makeStatus({ reciters: rows }))).toBe("mine");
    expect(initialTab(makeStatus({ reciters: [rows[1]] }))).toBe("others");
  });

  it("knows the reciter in use only when it can play", () => {
    const status = makeStatus({ reciters: rows });
    expect(usableReciter(status, "z")?.id).toBe("z");
    expect(usableReciter(status, "b")).toBeNull();
    expect(usableReciter(status, "")).toBeNull();
    expect(usableReciter(status, "gone")).toBeNull();
  });
});
