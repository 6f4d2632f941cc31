import { describe, expect, it } from "vitest";
import { parseFootnotes, splitNotes } from "../../../src/views/read/notes";

describe("footnotes", () => {
  it("reads one note per numbered line, a continuation line joining the note before", () => {
    expect(parseFootnotes("[1] Allah is a proper name.\n[2] Or merciful.\nsee also 7:180")).toEqual([
      { note: 1, text: "Allah is a proper name." },
      { note: 2, text: "Or merciful.\nsee also 7:180" },
    ]);
    expect(parseFootnotes("")).toEqual([]);
    expect(parseFootnotes(null)).toEqual([]);
  });

  const notes = parseFootnotes("[1] one\n[2] two");
  it.each([
    ["the translator's brackets stay text", "[All] praise is [due] to Allah, Lord[1] of the worlds", [
      "[All] praise is [due] to Allah, Lord",
      { note: 1 },
      " of the worlds",
    ]],
    ["markers at both ends", "[1] In the name,[2]", [{ note: 1 }, " In the name,", { note: 2 }]],
    ["a bracketed number that names no note stays text", "verse [3] and [2]", ["verse [3] and ", { note: 2 }]],
    ["no markers", "plain", ["plain"]],
  ] as const)("%s", (_name, text, parts) => {
    expect(splitNotes(text, notes)).toEqual(parts);
  });

  it("leaves every bracket as text when the ayah has no footnotes", () => {
    expect(splitNotes("Lord[1] of [all]", [])).toEqual(["Lord[1] of [all]"]);
  });
});
