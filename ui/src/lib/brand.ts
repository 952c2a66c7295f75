// The centre's one-letter mark, drawn in place of a logo (the rail and the identity preview).

export const PRODUCT_NAME = "زُوفُو";
/** The product's initial without its vowel sign. */
export const PRODUCT_INITIAL = "ز";

const SKIPPED_WORDS = new Set(["مركز", "معهد", "أكاديمية", "اكاديمية", "مؤسسة", "شركة"]);

export function center_mark_letter(name: string | null | undefined): string {
  if (!name || name.trim() === "") return PRODUCT_INITIAL;
  const words = name.split(/\s+/).filter((word) => word !== "");
  let word = words.find((w) => !SKIPPED_WORDS.has(w)) ?? name;
  if (word.startsWith("ال")) word = word.slice(2);
  const first = Array.from(word)[0];
  return first ?? PRODUCT_INITIAL;
}
