// The desktop's language reaches the web view: with an Indonesian locale the
// page reports Indonesian, and a first start offers its setup in Indonesian.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { useSession } from "./harness.mjs";

describe("the desktop's language", { timeout: 120000 }, () => {
  const saved = {};

  // Registered before the session's own, so the program starts with this language.
  before(() => {
    // Only LANG names the language; the variables GLib reads before it are empty.
    for (const name of ["LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"]) saved[name] = process.env[name];
    Object.assign(process.env, { LANGUAGE: "", LC_ALL: "", LC_MESSAGES: "", LANG: "id_ID.UTF-8" });
  });

  after(() => {
    for (const [name, value] of Object.entries(saved)) {
      if (value === undefined) delete process.env[name];
      else process.env[name] = value;
    }
  });

  // A first start: no data, the setup screen.
  const session = useSession({ install: false });

  test("navigator.languages and the first-run language follow LANG", async () => {
    const { driver } = session;
    const languages = await driver.executeScript("return [...navigator.languages]");
    // The web view reports the first of them.
    assert.equal(languages[0], "id-ID");
    // The setup screen's language picker starts at the detected language.
    await driver.wait(
      async () => (await driver.executeScript('return document.querySelector("select")?.value ?? null')) === "id",
      30000,
      "the setup screen did not pick Indonesian",
    );
  });
});
