// The window's size from the diagnostics argument --size, within the minimum size.
import { test } from "node:test";
import assert from "node:assert/strict";
import { isPng, makeHome, screenshot, startLumara, waitForDocument, windowOp } from "./harness.mjs";

const cases = [
  { args: ["--size", "800x600"], size: '{"width":800,"height":600}' },
  // Smaller than the minimum: held at 390 × 600.
  { args: ["--size", "300x200"], size: '{"width":390,"height":600}', shot: "narrow-390x600" },
  // Not W×H: ignored.
  { args: ["--size", "800"], size: '{"width":1280,"height":860}' },
];

for (const { args, size, shot } of cases) {
  test(`starts with ${args.join(" ")}`, { timeout: 60000 }, async () => {
    const home = makeHome();
    let app;
    try {
      app = await startLumara(home, { args });
      await waitForDocument(app.driver);
      assert.equal((await windowOp(app.driver, { op: "inner_size" })).json, size);
      assert.equal(await app.driver.executeScript("return innerWidth + 'x' + innerHeight"),
                   Object.values(JSON.parse(size)).join("x"));
      if (shot) assert.ok(isPng(await screenshot(app.driver, shot)));
    } finally {
      if (app) await app.stop();
      home.remove();
    }
  });
}
