// The desktop's language reaches the web view: with an Indonesian locale the
// page reports Indonesian, and a first start offers its setup in Indonesian.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { makeHome, startLumara, waitForDocument } from "./harness.mjs";

describe("the desktop's language", { timeout: 120000 }, () => {
  let home;
  let app;
  const saved = {};

  before(async () => {
    // Only LANG names the language; the variables GLib reads before it are empty.
    for (const name of ["LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"]) saved[name] = process.env[name];
    Object.assign(process.env, { LANGUAGE: "", LC_ALL: "", LC_MESSAGES: "", LANG: "id_ID.UTF-8" });
    home = makeHome();
    app = await startLumara(home);
    await waitForDocument(app.driver);
  });

  after(async () => {
    for (const [name, value] of Object.entries(saved)) {
      if (value === undefined) delete process.env[name];
      else process.env[name] = value;
    }
    if (app) await app.stop();
    if (home) home.remove();
  });

  test("navigator.languages and the first-run language follow LANG", async () => {
    const languages = await app.driver.executeScript("return [...navigator.languages]");
    // The web view reports the first of them.
    assert.equal(languages[0], "id-ID");
    // The setup screen's language picker starts at the detected language.
    await app.driver.wait(
      async () => (await app.driver.executeScript('return document.querySelector("select")?.value ?? null')) === "id",
      30000,
      "the setup screen did not pick Indonesian",
    );
  });
});
