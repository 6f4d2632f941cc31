// The window's lint: TypeScript's recommended rules, the rules of hooks, and no
// import cycle anywhere (modules that import each other have no order in which
// each sees the other's exports, and a layer in a cycle cannot be used alone).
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
      // A name that does not resolve would hide a cycle through it.
      "import-x/no-unresolved": ["error", { ignore: ["^virtual:"] }],
    },
  },
);
