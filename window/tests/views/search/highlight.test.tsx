import { cleanup, render } from "@testing-library/preact";
import { afterEach, describe, expect, it } from "vitest";
import { Highlighted, splitMarks } from "../../../src/views/search/highlight";

afterEach(cleanup);

const m = (text: string) => ({ text, mark: true });
const p = (text: string) => ({ text, mark: false });

describe("splitMarks", () => {
  it.each([
    ["plain text", "the Lord", [p("the Lord")]],
    ["one match", "the <mark>Lord</mark> of", [p("the "), m("Lord"), p(" of")]],
    ["two matches", "<mark>a</mark> b <mark>c</mark>", [m("a"), p(" b "), m("c")]],
    ["nested opening", "<mark>a<mark>b</mark>c</mark>", [m("ab"), p("c")]],
    ["stray closing", "a</mark>b", [p("ab")]],
    ["opening never closed", "a <mark>b c", [p("a "), m("b c")]],
    ["a script tag", "<script>alert(1)</script>", [p("<script>alert(1)</script>")]],
    ["a script tag inside a match", "<mark><script>x</script></mark>", [m("<script>x</script>")]],
    ["a lone angle bracket", "a<b", [p("a<b")]],
    ["an unfinished marker", "x <mark y", [p("x <mark y")]],
    ["a marker in another case", "<MARK>x</MARK>", [p("<MARK>x</MARK>")]],
    ["a marker with attributes", '<mark class="x">y</mark>', [p('<mark class="x">y')]],
    ["only markers", "<mark></mark>", []],
    ["empty", "", []],
  ])("%s", (_name, source, runs) => {
    expect(splitMarks(source)).toEqual(runs);
  });
});

describe("Highlighted", () => {
  it("draws matches as mark elements and any other tag as text", () => {
    const { container } = render(
      <p>
        <Highlighted text={'<img src=x onerror="boom"> the <mark>Lord</mark> <script>x</script> a<b'} />
      </p>,
    );
    const marks = container.querySelectorAll("mark");
    expect([...marks].map((e) => e.textContent)).toEqual(["Lord"]);
    expect(container.querySelector("img, script")).toBeNull();
    expect(container.textContent).toBe('<img src=x onerror="boom"> the Lord <script>x</script> a<b');
  });
});
