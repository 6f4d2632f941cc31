// The window's lint: TypeScript's recommended rules, the rules of hooks, no
// import cycle anywhere (modules that import each other have no order in which
// each sees the other's exports, and a layer in a cycle cannot be used alone),
// and the bottom layers importing nothing above them.
import js from "@eslint/js";
import { createNodeResolver, importX } from "eslint-plugin-import-x";
import reactHooks from "eslint-plugin-react-hooks";
import tseslint from "typescript-eslint";

const extensions = [".ts", ".tsx", ".d.ts", ".js"];

export default tseslint.config(
  { ignores: ["dist/", "node_modules/"] },
  js.configs.recommended,
  ...tseslint.configs.recommended,
  {
    files: ["**/*.{ts,tsx}"],
    plugins: { "react-hooks": reactHooks, "import-x": importX },
    settings: {
      "import-x/extensions": extensions,
      "import-x/parsers": { "@typescript-eslint/parser": [".ts", ".tsx"] },
      "import-x/resolver-next": [createNodeResolver({ extensions })],
    },
    rules: {
      // The two classic rules. The plugin's newer rules are written for the React
      // compiler and do not recognise hooks imported from preact/hooks.
      "react-hooks/rules-of-hooks": "error",
      "react-hooks/exhaustive-deps": "error",
      // An empty interface that extends one type is how a global such as Window gains members.
      "@typescript-eslint/no-empty-object-type": ["error", { allowInterfaces: "with-single-extends" }],
      // Type-only imports too: they tie the layers together as much as the others.
      "import-x/no-cycle": ["error", { includeTypes: true }],
      // The bottom layers look only downwards: hooks/ at the bottom, then api/ (the
      // core's commands and events), then quran/ (the Qur'an's tables).
      "import-x/no-restricted-paths": [
        "error",
        {
          zones: [
            { target: "./src/hooks", from: "./src", except: ["./hooks"] },
            { target: "./src/api", from: "./src", except: ["./api", "./hooks"] },
            { target: "./src/quran", from: "./src", except: ["./quran", "./api", "./hooks"] },
          ],
        },
      ],
      // A name that does not resolve would hide a cycle through it.
      "import-x/no-unresolved": ["error", { ignore: ["^virtual:"] }],
    },
  },
);
