// Starts the real program under WebKitWebDriver and drives it like a person would.
// Every run gets its own data folder (XDG_DATA_HOME), its own configuration folder
// with a stand-in "system browser" that records what it was asked to open, and its
// own capture folder.
import assert from "node:assert/strict";
import { spawn, spawnSync } from "node:child_process";
import { chmodSync, copyFileSync, existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { createServer, connect } from "node:net";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { after, before } from "node:test";
import { fileURLToPath } from "node:url";
import { WebDriver, By, until } from "selenium-webdriver";
import { Executor, HttpClient } from "selenium-webdriver/http/index.js";

export { By, until };

const here = dirname(fileURLToPath(import.meta.url));
const repo = resolve(here, "..", "..");

/** The program under test: $LUMARA_BINARY, else the default build's. */
export const binary = resolve(process.env.LUMARA_BINARY ?? join(repo, "build", "src", "shell", "lumara"));

/** Where screenshots go: $LUMARA_E2E_OUT, else "e2e" in the build folder. */
export const outDir = resolve(process.env.LUMARA_E2E_OUT ?? join(dirname(binary), "..", "..", "e2e"));

/** The shipped data folder (for a real WOFF2 file to stand in as a page font). */
export const dataDir = resolve(process.env.LUMARA_DATA_DIR ?? join(repo, "..", "shared", "data"));

// Drivers still running when this process ends (a failed or interrupted test) go
// with it, and take the program along.
const running = new Set();
process.on("exit", () => {
  for (const child of running) child.kill();
});

async function freePort() {
  return new Promise((ok, fail) => {
    const server = createServer();
    server.once("error", fail);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => ok(port));
    });
  });
}

async function waitForPort(port, child, output, ms = 20000) {
  const deadline = Date.now() + ms;
  while (Date.now() < deadline) {
    if (child.exitCode !== null) throw new Error(`WebKitWebDriver exited (${child.exitCode}):\n${output()}`);
    const open = await new Promise((ok) => {
      const socket = connect(port, "127.0.0.1");
      socket.once("connect", () => {
        socket.destroy();
        ok(true);
      });
      socket.once("error", () => ok(false));
    });
    if (open) return;
    await new Promise((ok) => setTimeout(ok, 100));
  }
  throw new Error(`WebKitWebDriver did not listen on ${port}:\n${output()}`);
}

/** A scratch home for one run: data, configuration, captures and the URL recorder. */
export function makeHome() {
  const root = mkdtempSync(join(tmpdir(), "lumara-e2e-"));
  const home = {
    root,
    data: join(root, "data"),
    config: join(root, "config"),
    shots: join(root, "shots"),
    opened: join(root, "opened.txt"),
    fonts: join(root, "data", "app.lumara.reader", "mushaf", "fonts"),
  };
  for (const dir of [home.data, home.config, home.shots, join(home.data, "applications")]) {
    mkdirSync(dir, { recursive: true });
  }
  // The system's handler for web and mail addresses, as GIO finds it: a desktop entry
  // named as the default in mimeapps.list, whose command appends the address to a file
  // and keeps the environment it was started with.
  const recorder = join(root, "record-url");
  writeFileSync(recorder, `#!/bin/sh\nenv > '${home.opened}.env'\nprintf '%s\\n' "$1" >> '${home.opened}'\n`);
  chmodSync(recorder, 0o755);
  writeFileSync(
    join(home.data, "applications", "lumara-e2e-browser.desktop"),
    [
      "[Desktop Entry]",
      "Type=Application",
      "Name=Recorder",
      `Exec=${recorder} %u`,
      "MimeType=x-scheme-handler/http;x-scheme-handler/https;x-scheme-handler/mailto;",
      "NoDisplay=true",
      "",
    ].join("\n"),
  );
  writeFileSync(
    join(home.config, "mimeapps.list"),
    [
      "[Default Applications]",
      "x-scheme-handler/http=lumara-e2e-browser.desktop",
      "x-scheme-handler/https=lumara-e2e-browser.desktop",
      "x-scheme-handler/mailto=lumara-e2e-browser.desktop",
      "",
    ].join("\n"),
  );
  /** The environment the handler last started with, as name → value. */
  home.openedEnv = () =>
    Object.fromEntries(
      readFileSync(`${home.opened}.env`, "utf8")
        .split("\n")
        .filter((line) => line.includes("="))
        .map((line) => [line.slice(0, line.indexOf("=")), line.slice(line.indexOf("=") + 1)]),
    );
  home.openedUrls = () => (existsSync(home.opened) ? readFileSync(home.opened, "utf8").split("\n").filter(Boolean) : []);
  // The program may still be writing its caches for a moment after the session ends.
  home.remove = () => rmSync(root, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
  return home;
}

/**
 * Installs the shipped data into `home` with the headless setup mode, so that a test
 * can start on the reader instead of the setup screen. The stored locale decides the
 * translation imported (another language is a `set_locale` from the window).
 */
export function installData(home) {
  if (!existsSync(binary)) throw new Error(`no program at ${binary} (build it, or set LUMARA_BINARY)`);
  const env = { ...process.env, XDG_DATA_HOME: home.data, XDG_CONFIG_HOME: home.config };
  const run = spawnSync(binary, ["--setup"], { env, encoding: "utf8", timeout: 120000 });
  if (run.status !== 0) throw new Error(`lumara --setup failed (${run.status}):\n${run.stderr}`);
}

/**
 * Starts WebKitWebDriver and, through it, the program with `args`; resolves with the
 * session and a stop function. QURAN_DEBUG is set (empty) so the diagnostics work,
 * unless `debug` is false; `env` adds to the program's environment.
 */
export async function startLumara(home, { args = [], debug = true, env: extra = {} } = {}) {
  if (!existsSync(binary)) throw new Error(`no program at ${binary} (build it, or set LUMARA_BINARY)`);
  if (!process.env.DISPLAY) throw new Error("DISPLAY is not set: run under xvfb-run (scripts/e2e.sh)");
  const port = await freePort();
  let log = "";
  const env = {
    ...process.env,
    XDG_DATA_HOME: home.data,
    XDG_CONFIG_HOME: home.config,
    XDG_CACHE_HOME: join(home.root, "cache"),
    QURAN_DEBUG: "",
    QURAN_SHOTS: home.shots,
    NO_AT_BRIDGE: "1",
    ...extra,
  };
  if (!debug) delete env.QURAN_DEBUG;
  const child = spawn("WebKitWebDriver", [`--port=${port}`], {
    env,
    stdio: ["ignore", "pipe", "pipe"],
  });
  running.add(child);
  child.once("exit", () => running.delete(child));
  const keep = (chunk) => {
    log += chunk.toString();
    if (log.length > 200000) log = log.slice(-100000);
  };
  child.stdout.on("data", keep);
  child.stderr.on("data", keep);
  const output = () => log;
  await waitForPort(port, child, output);

  const executor = new Executor(new HttpClient(`http://127.0.0.1:${port}`));
  // The driver waits for the program to call back; one that never does (it crashed,
  // or does not allow automation) must fail the run, not hang it.
  const driver = await WebDriver.createSession(executor, {
    "webkitgtk:browserOptions": { binary, args },
  });
  let timer;
  try {
    await Promise.race([
      driver.getSession(),
      new Promise((_, fail) => {
        timer = setTimeout(() => fail(new Error("timed out after 30 s")), 30000);
      }),
    ]);
  } catch (e) {
    child.kill();
    throw new Error(`no session with ${binary}: ${e.message}\n${output()}`);
  } finally {
    clearTimeout(timer);
  }
  const stop = async () => {
    try {
      await driver.quit();
    } catch {
      // The program may already be gone; the driver goes next either way.
    }
    child.kill();
    await new Promise((ok) => (child.exitCode !== null ? ok() : child.once("exit", ok)));
    await reapProgram(home);
  };
  if (debug) captureFolders.set(driver, home.shots);
  return { driver, stop, output };
}

// The program's own capture folder of each session started with diagnostics on.
const captureFolders = new WeakMap();

// The processes of this run: the program and its web processes, which all carry the
// run's own data folder in their environment.
function processesOf(home) {
  const marker = `XDG_DATA_HOME=${home.data}\0`;
  const found = [];
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry) || Number(entry) === process.pid) continue;
    try {
      if (readFileSync(`/proc/${entry}/environ`, "latin1").includes(marker)) found.push(Number(entry));
    } catch {
      // Gone already, or not ours to read.
    }
  }
  return found;
}

// Waits for the program to end after its session (it closes when the driver closes
// its window); what is left after a few seconds is ended.
async function reapProgram(home) {
  const deadline = Date.now() + 5000;
  while (processesOf(home).length && Date.now() < deadline) await new Promise((ok) => setTimeout(ok, 100));
  for (const pid of processesOf(home)) {
    try {
      process.kill(pid, "SIGKILL");
    } catch {
      // Ended meanwhile.
    }
  }
}

/** Waits until the document has loaded from the program and its script has run. */
export async function waitForDocument(driver) {
  await driver.wait(
    async () =>
      driver.executeScript(
        "return location.href === 'app://localhost/index.html' && document.readyState === 'complete' && " +
          "typeof window.__lumaraEvent === 'function'",
      ),
    20000,
    "the document did not load",
  );
}

/**
 * The session most test files share, registered on the enclosing suite: before its
 * tests a fresh home with the data installed and the program started on it, its
 * document loaded; after them the program stopped and the home removed. The object's
 * `home`, `app` and `driver` are set once the suite's first `before` has run, and
 * `restart(options)` starts the program again on the same home (with the session's
 * own options unless others are given) and resolves with the new driver.
 * `install: false` starts on an empty home (the setup screen); `prepare(home)` puts
 * files into the home before the program first starts, after the data is installed
 * (it may return a promise, and may set `options.env` for the program).
 */
export function useSession({ install = true, prepare, ...options } = {}) {
  const session = { home: null, app: null, driver: null };
  session.restart = async (again = options) => {
    await session.app.stop();
    session.app = null;
    session.app = await startLumara(session.home, again);
    session.driver = session.app.driver;
    await waitForDocument(session.driver);
    return session.driver;
  };
  before(async () => {
    session.home = makeHome();
    if (install) installData(session.home);
    await prepare?.(session.home, options);
    session.app = await startLumara(session.home, options);
    session.driver = session.app.driver;
    await waitForDocument(session.driver);
  });
  after(async () => {
    if (session.app) await session.app.stop();
    if (session.home) session.home.remove();
  });
  return session;
}

/**
 * Reads `read()` until `check` holds for what it read, and returns that; fails with
 * `message` and the last reading when `timeout` ms pass first.
 */
export async function waitUntil(driver, read, check, message, timeout) {
  let last;
  await driver
    .wait(async () => {
      last = await read();
      return check(last);
    }, timeout)
    .catch(() => assert.fail(`${message}: ${JSON.stringify(last)}`));
  return last;
}

/**
 * Posts a message to a handler from the page; resolves with {resolved: value} or
 * {rejected: text}, exactly as the page's promise settled.
 */
export async function post(driver, handler, message) {
  // The value also comes back as the page's own JSON text, which keeps its key order.
  return driver.executeAsyncScript(
    `const [handler, message, done] = arguments;
     window.webkit.messageHandlers[handler].postMessage(message).then(
       (value) => done({ resolved: value === undefined ? "undefined" : value, json: JSON.stringify(value) }),
       (error) => done({ rejected: typeof error === "string" ? error : String(error && error.message) }));`,
    handler,
    message,
  );
}

export const command = (driver, cmd, args) => post(driver, "lumara", args === undefined ? { cmd } : { cmd, args });
export const windowOp = (driver, message) => post(driver, "lumaraWindow", message);

/** Saves a screenshot of the window as <outDir>/<name>.png and returns its path. */
export async function screenshot(driver, name) {
  mkdirSync(outDir, { recursive: true });
  // Two animation frames: what the page last changed has been painted.
  await driver.executeAsyncScript(
    "const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(done, 50)));",
  );
  const file = join(outDir, `${name}.png`);
  // The program's own capture (debug_shot) where diagnostics are on: without
  // compositing (no GPU), the driver's screenshot of a page that is not changing
  // waits for a repaint that never comes.
  const folder = captureFolders.get(driver);
  if (folder) {
    const failure = await driver.executeAsyncScript(
      "const [name, done] = arguments; window.__shot(name).then(() => done(null), (e) => done(String(e && e.detail ? e.detail : e)));",
      name,
    );
    if (failure) throw new Error(`capture ${name}: ${failure}`);
    copyFileSync(join(folder, `${name}.png`), file);
  } else {
    writeFileSync(file, Buffer.from(await driver.takeScreenshot(), "base64"));
  }
  return file;
}

/** True when `file` starts with the PNG signature. */
export function isPng(file) {
  if (!existsSync(file)) return false;
  const head = readFileSync(file).subarray(0, 8);
  return head.equals(Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]));
}

/** Sets the theme preference through the window's hook and waits until it shows. */
export async function setTheme(driver, theme) {
  await driver.executeScript("window.__set('theme', arguments[0])", theme);
  await driver.wait(async () => driver.executeScript("return document.documentElement.dataset.theme === arguments[0]", theme), 5000);
}

/** Changes the interface language (installing its translation) and waits until it shows. */
export async function setLocale(driver, code) {
  const error = await driver.executeAsyncScript(
    "const [code, done] = arguments; window.__locale(code).then(() => done(null), (e) => done(String(e)));",
    code,
  );
  assert.equal(error, null);
  await driver.wait(async () => driver.executeScript("return document.documentElement.lang === arguments[0]", code), 60000);
}
