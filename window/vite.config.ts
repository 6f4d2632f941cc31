/// <reference types="vitest/config" />
import preact from "@preact/preset-vite";
import tailwindcss from "@tailwindcss/vite";
import { defineConfig } from "vite";

// The build is embedded into the native binary and served from memory as
// app://localhost/index.html, so it must stay exactly one document, one script
// and one style sheet (plus fonts/), with relative paths and fixed names.
export default defineConfig({
  base: "./",
  plugins: [preact({ prerender: { enabled: false } }), tailwindcss()],
  build: {
    outDir: "dist",
    emptyOutDir: true,
    assetsDir: "",
    cssCodeSplit: false,
    // The page's CSP allows no data: scripts or fonts; keep assets as files.
    assetsInlineLimit: 0,
    modulePreload: false,
    sourcemap: false,
    rolldownOptions: {
      output: {
        codeSplitting: false,
        entryFileNames: "app.js",
        assetFileNames: (asset) => {
          const name = asset.names[0] ?? "";
          if (name.endsWith(".css")) return "app.css";
          if (/\.(woff2?|ttf|otf)$/.test(name)) return "fonts/[name][extname]";
          return "[name][extname]";
        },
      },
    },
  },
  test: {
    environment: "happy-dom",
    include: ["tests/**/*.test.{ts,tsx}"],
    restoreMocks: true,
  },
});
