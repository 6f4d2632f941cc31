// The window's size from the diagnostics argument --size, within the minimum size.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { isPng, screenshot, useSession, windowOp } from "./harness.mjs";

const cases = [
  { args: ["--size", "800x600"], size: '{"width":800,"height":600}' },
  // Smaller than the minimum: held at 390 × 600.
  { args: ["--size", "300x200"], size: '{"width":390,"height":600}', shot: "narrow-390x600" },
  // Not W×H: ignored.
  { args: ["--size", "800"], size: '{"width":1280,"height":860}' },
];

for (const { args, size, shot } of cases) {
  describe(`starts with ${args.join(" ")}`, { timeout: 60000 }, () => {
    // The window's size needs no data: the first start's setup screen.
    const session = useSession({ install: false, args });

    test("the window has that size", async () => {
      const { driver } = session;
      assert.equal((await windowOp(driver, { op: "inner_size" })).json, size);
      assert.equal(await driver.executeScript("return innerWidth + 'x' + innerHeight"), Object.values(JSON.parse(size)).join("x"));
      if (shot) assert.ok(isPng(await screenshot(driver, shot)));
    });
  });
}
