// The real program in a virtual display, driven through WebKitWebDriver: one session
// for the whole file, in order, from a fresh data folder to an installed reader.
import { before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { copyFileSync, mkdirSync } from "node:fs";
import { join } from "node:path";
import { By, command, dataDir, isPng, screenshot, until, useSession, windowOp } from "./harness.mjs";

const sleep = (ms) => new Promise((ok) => setTimeout(ok, ms));

describe("the window", { timeout: 300000 }, () => {
  // From a fresh data folder; a real WOFF2 file stands in for page 1's font before
  // any setup ran.
  const session = useSession({
    install: false,
    prepare: (home) => {
      mkdirSync(home.fonts, { recursive: true });
      copyFileSync(join(dataDir, "fonts", "kitab", "Kitab-Regular.woff2"), join(home.fonts, "p1.woff2"));
    },
  });
  let home;
  let driver;

  before(() => {
    ({ home, driver } = session);
  });

  test("opens the embedded document in a 1280×860 window titled Lumara", async () => {
    assert.equal(await driver.getCurrentUrl(), "app://localhost/index.html");
    assert.equal(await driver.getTitle(), "Lumara");
    assert.deepEqual(await windowOp(driver, { op: "version" }), { resolved: "0.5.1", json: '"0.5.1"' });
    const size = await windowOp(driver, { op: "inner_size" });
    assert.equal(size.json, '{"width":1280,"height":860}');
    assert.deepEqual(await windowOp(driver, { op: "is_fullscreen" }), { resolved: false, json: "false" });
  });

  test("answers commands with {ok}, with error objects, or with plain-text refusals", async () => {
    const cases = [
      [["debug_log", { msg: "x" }], { resolved: { ok: null }, json: '{"ok":null}' }],
      [["debug_log", {}], { rejected: "command debug_log missing required key msg" }],
      [
        ["debug_log", { msg: 5 }],
        { rejected: "invalid args `msg` for command `debug_log`: expected a string in range, got 5" },
      ],
      [["no_such_command", {}], { rejected: "command no_such_command not found" }],
      [["debug_log", [1]], { rejected: "command debug_log expects an object of arguments" }],
      [
        ["debug_shot", { name: "a/b" }],
        {
          resolved: { err: { code: "invalid", detail: "debug_shot: debugging only, plain names" } },
          json: '{"err":{"code":"invalid","detail":"debug_shot: debugging only, plain names"}}',
        },
      ],
    ];
    for (const [[cmd, args], expected] of cases) {
      assert.deepEqual(await command(driver, cmd, args), expected, `${cmd} ${JSON.stringify(args)}`);
    }
    // Window operations refuse what they do not know, in plain text too.
    for (const op of [{ op: "fly" }, { op: "set_fullscreen" }, { nope: 1 }]) {
      const answer = await windowOp(driver, op);
      assert.equal(typeof answer.rejected, "string", JSON.stringify(op));
    }
  });

  test("debug_shot writes a PNG of the window into QURAN_SHOTS", async () => {
    assert.deepEqual(await command(driver, "debug_shot", { name: "e2e-shot_1" }), {
      resolved: { ok: null },
      json: '{"ok":null}',
    });
    assert.ok(isPng(join(home.shots, "e2e-shot_1.png")));
  });

  test("the security policy from the response header is in force", async () => {
    const out = await driver.executeAsyncScript(`
      const done = arguments[arguments.length - 1];
      const violations = [];
      document.addEventListener("securitypolicyviolation", (e) => violations.push(e.violatedDirective));
      const script = document.createElement("script");
      script.textContent = "window.__inlineRan = true";
      document.body.appendChild(script);
      let evalRan = false;
      try { evalRan = eval("true"); } catch (e) { evalRan = false; }
      fetch("mushaf://localhost/p1.woff2").then(() => "fetched", () => "refused").then((fetched) =>
        setTimeout(() => done({ inline: window.__inlineRan === true, evalRan, fetched, violations }), 200));`);
    assert.equal(out.inline, false);
    assert.equal(out.evalRan, false);
    // Fonts may come from the mushaf scheme; nothing else may connect to it.
    assert.equal(out.fetched, "refused");
    assert.ok(out.violations.some((d) => d.startsWith("script-src")), JSON.stringify(out.violations));
    assert.ok(out.violations.includes("connect-src"), JSON.stringify(out.violations));
  });

  test("serves page fonts in both address forms and refuses other names", async () => {
    // The page may load fonts from the scheme, not fetch them, so loading a font face
    // is how the page sees an answer: a 200 with a font loads, a 404 does not.
    const urls = {
      "mushaf://localhost/p1.woff2": "loaded",
      "http://mushaf.localhost/p1.woff2": "loaded",
      "mushaf://localhost/fonts/p1.woff2": "loaded",
      "mushaf://localhost/p2.woff2": "error",
      "mushaf://localhost/p605.woff2": "error",
      "mushaf://localhost/p0.woff2": "error",
      "mushaf://localhost/p007.woff2": "error",
      "mushaf://localhost/../x.woff2": "error",
      "mushaf://localhost/.woff2": "error",
      "mushaf://localhost/": "error",
      "http://mushaf.localhost/p605.woff2": "error",
    };
    const out = await driver.executeAsyncScript(
      `const [urls, done] = arguments;
       Promise.all(urls.map((url, i) => new FontFace("probe" + i, "url(" + url + ")").load().then(
         () => [url, "loaded"], () => [url, "error"]))).then((pairs) => done(Object.fromEntries(pairs)));`,
      Object.keys(urls),
    );
    assert.deepEqual(out, urls);
  });

  test("keeps the view home and hands web and mail links to the system", async () => {
    await driver.executeScript(`
      const bar = document.createElement("div");
      bar.style.cssText = "position:fixed;top:0;left:0;z-index:2147483647;background:#fff;display:flex;gap:24px;padding:8px";
      bar.innerHTML = '<a id="e2e-blank" href="https://example.org/blank?q=1" target="_blank">blank</a>' +
        '<a id="e2e-same" href="https://example.org/same">same</a>' +
        '<a id="e2e-file" href="file:///etc/hostname">file</a>' +
        '<a id="e2e-data" href="data:text/html,hi">data</a>';
      document.body.appendChild(bar);
      location.href = "https://example.org/scripted";`);
    for (const id of ["e2e-file", "e2e-data", "e2e-blank", "e2e-same"]) {
      await driver.findElement(By.id(id)).click();
    }
    assert.deepEqual(await windowOp(driver, { op: "open_url", url: "mailto:reader@example.org" }), {
      resolved: null,
      json: "null",
    });
    assert.deepEqual(await windowOp(driver, { op: "open_url", url: "file:///etc/passwd" }), {
      rejected: "open_url opens http, https and mailto addresses only",
    });
    const wanted = ["https://example.org/blank?q=1", "https://example.org/same", "mailto:reader@example.org"];
    await driver.wait(async () => wanted.every((url) => home.openedUrls().includes(url)), 15000).catch(() => {});
    await sleep(500);
    assert.deepEqual([...home.openedUrls()].sort(), wanted.sort());
    // The program's own switch for drawing without a GPU is not passed on.
    const env = home.openedEnv();
    assert.equal(env.GDK_GL, process.env.GDK_GL, "GDK_GL passed on to the system's handler");
    assert.equal(await driver.getCurrentUrl(), "app://localhost/index.html");
    await driver.executeScript(`document.querySelectorAll("#e2e-blank").forEach((a) => a.parentElement.remove())`);
  });

  test("a person picks French, installs the data, and sees progress events arrive", { timeout: 240000 }, async () => {
    // Every event the core sends is recorded on its way to the page's own listener.
    await driver.executeScript(`
      const deliver = window.__lumaraEvent;
      window.__e2eEvents = [];
      window.__lumaraEvent = (name, payload) => { window.__e2eEvents.push({ name, payload }); return deliver(name, payload); };`);

    const picker = await driver.wait(until.elementLocated(By.css("select")), 10000);
    await picker.click();
    await picker.findElement(By.css('option[value="fr"]')).click();
    const start = await driver.wait(until.elementLocated(By.xpath("//button[normalize-space()='Commencer']")), 10000);
    assert.equal(await picker.getAttribute("value"), "fr");
    // Clicking away, as a person does; the closed select then shows the choice (under
    // automation it keeps the old text while it has the focus).
    await driver.findElement(By.css("h1")).click();
    assert.ok(isPng(await screenshot(driver, "setup-fr")));

    await start.click();
    await driver.wait(until.elementLocated(By.css("nav")), 200000, "the reader did not appear after setup");
    const events = await driver.executeScript("return window.__e2eEvents");
    assert.ok(events.length >= 5, JSON.stringify(events));
    assert.ok(events.every((e) => e.name === "setup://progress"), JSON.stringify(events));
    const steps = events.map((e) => e.payload.step);
    for (const step of ["text", "tajweed", "translation", "mushaf", "done"]) assert.ok(steps.includes(step), step);
    assert.deepEqual(events.at(-1).payload, { source: "all", phase: "done", step: "done" });
    await sleep(1000);
    assert.ok(isPng(await screenshot(driver, "reader-fr")));
  });
});
