// The page's layers as `npm run lint` holds them: the project's own ESLint setup is run on one-line
// modules placed in each layer, without type information (a module that exists only here has none).
import { beforeAll, describe, expect, it } from "vitest";
import { ESLint } from "eslint";
import tseslint from "typescript-eslint";

// Vitest sets `import.meta.dirname` as Node does; the page's types, without Node's, do not declare it.
const UI_DIR = (import.meta as ImportMeta & { dirname: string }).dirname.replace(/\/src$/, "");
const LAYER_RULES = new Set(["no-restricted-imports", "no-restricted-syntax"]);
let eslint: ESLint;

beforeAll(() => {
  eslint = new ESLint({ cwd: UI_DIR, overrideConfig: tseslint.configs.disableTypeChecked });
});

/** How many of a module's two imports of `path` (a declaration and an `import()`) the layer rules refuse. */
async function refusals(file: string, path: string): Promise<number> {
  const [result] = await eslint.lintText(`import "${path}";\nvoid import("${path}");\n`, { filePath: file });
  return result.messages.filter((message) => message.ruleId !== null && LAYER_RULES.has(message.ruleId)).length;
}

describe("the page's layers", () => {
  it.each([
    ["src/lib/probe.ts", "../components/Toast", 2],
    ["src/lib/probe.ts", "../features/enroll/EnrollScreen", 2],
    ["src/lib/probe.ts", "../app/Page", 2],
    ["src/lib/probe.ts", "./bridge", 0],
    ["src/components/probe.tsx", "../features/desk/ActionsProvider", 2],
    ["src/components/probe.tsx", "../app/routes", 2],
    ["src/components/probe.tsx", "../lib/money", 0],
    ["src/features/enroll/probe.tsx", "../catalog/group_form", 2],
    ["src/features/enroll/probe.tsx", "../../features/catalog/group_form", 2],
    ["src/features/enroll/probe.tsx", "../../app/screens", 2],
    ["src/features/enroll/probe.test.tsx", "../desk/ActionsProvider", 2],
    ["src/features/enroll/probe.tsx", "./enroll_input", 0],
    ["src/features/enroll/probe.tsx", "../../components", 0],
    ["src/features/enroll/probe.tsx", "../../test/mount", 0],
    // A feature's own module named like another feature.
    ["src/features/reports/probe.ts", "./catalog", 0],
    ["src/app/probe.tsx", "../features/enroll/EnrollScreen", 0],
  ])("%s importing %s: %i refused", async (file, path, refused) => {
    expect(await refusals(file, path)).toBe(refused);
  });
});
