// ESLint for the page, its unit tests and its browser tests: the JavaScript and TypeScript
// recommended rules (with type information, so that a forgotten promise is caught), the rules of
// React hooks and the page's layers. `npm run lint` checks without fixing; CI runs it.
import { readdirSync } from "node:fs";
import js from "@eslint/js";
import { defineConfig } from "eslint/config";
import reactHooks from "eslint-plugin-react-hooks";
import globals from "globals";
import tseslint from "typescript-eslint";

// The page's layers, lowest first: lib/ <- components/ <- features/ <- app/. A module imports from its
// own layer and the ones below it, and a feature from no other feature: what two features share moves
// down to components/ or lib/. main.tsx and src/test/ (what the unit tests mount the page with) stand
// above them all. Every import in the page is a relative path, so a forbidden folder is one reached by
// going up (`../`) and then into it.
const FEATURES = readdirSync(new URL("src/features/", import.meta.url), { withFileTypes: true })
  .filter((entry) => entry.isDirectory())
  .map((entry) => entry.name);

/** Forbids the files of one layer to import from the folders named by `forbidden` (regex alternatives). */
function layer(files, forbidden, message) {
  const regex = `^(\\./)?(\\.\\./)+(${forbidden.join("|")})(/|$)`;
  return {
    files,
    rules: {
      "no-restricted-imports": ["error", { patterns: [{ regex, caseSensitive: true, message }] }],
      // `import()` is an expression, which the rule above does not see; a selector's regex cannot hold "/".
      "no-restricted-syntax": ["error", { selector: `ImportExpression[source.value=/${regex.replaceAll("/", "\\x2F")}/]`, message }],
    },
  };
}

const LAYERS = [
  layer(["src/lib/**"], ["components", "features", "app"], "lib/ is the lowest layer: it imports nothing from components/, features/ or app/."),
  layer(["src/components/**"], ["features", "app"], "components/ import lib/ and one another, nothing from features/ or app/."),
  ...FEATURES.map((name) => {
    const others = FEATURES.filter((other) => other !== name);
    return layer([`src/features/${name}/**`], ["app", `(features/)?(${others.join("|")})`],
      "A feature imports lib/ and components/, never app/ or another feature: what features share belongs in components/ or lib/.");
  }),
];

export default defineConfig(
  { ignores: ["dist/", "node_modules/", "test-results/"] },
  js.configs.recommended,
  tseslint.configs.recommendedTypeChecked,
  {
    languageOptions: {
      globals: globals.browser,
      parserOptions: { projectService: true, tsconfigRootDir: import.meta.dirname },
    },
  },
  { files: ["src/**/*.{ts,tsx}"], ...reactHooks.configs.flat.recommended },
  {
    rules: {
      // A name starting with "_" is left out on purpose (a key removed by destructuring).
      "@typescript-eslint/no-unused-vars": ["error", { argsIgnorePattern: "^_", varsIgnorePattern: "^_" }],
      // Event handlers may start work they do not wait for; `void` marks each such call.
      "@typescript-eslint/no-misused-promises": ["error", { checksVoidReturn: { attributes: false } }],
    },
  },
  {
    rules: {
      // The router leaves a route by throwing its redirect.
      "@typescript-eslint/only-throw-error": [
        "error",
        { allow: [{ from: "package", package: "@tanstack/router-core", name: "Redirect" }] },
      ],
    },
  },
  {
    // The fake bridge answers as the program's bridge does: it rejects with error records and plain
    // texts, not with Error objects, and the tests make it do so.
    files: ["src/test/**", "src/**/*.test.{ts,tsx}"],
    rules: { "@typescript-eslint/only-throw-error": "off", "@typescript-eslint/prefer-promise-reject-errors": "off" },
  },
  { files: ["eslint.config.js"], ...tseslint.configs.disableTypeChecked },
  ...LAYERS,
);
