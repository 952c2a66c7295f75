// The checks the new-student form runs before it sends `student_create`. Texts are trimmed for the
// check only; the form sends what was typed.
import { z } from "./schema";

const trimmed = z.string().trim();
const optional_text = trimmed.optional();

export const student_input_schema = z.object({
  full_name: trimmed.min(3, "اكتب الاسم الكامل (ثلاثة أحرف على الأقل)."),
  phone: trimmed.min(1, "رقم الهاتف مطلوب."),
  phone2: optional_text,
  guardian_name: optional_text,
  guardian_phone: optional_text,
  national_id: optional_text,
  address: optional_text,
  notes: optional_text,
  birth_date: z.string().optional(),
  gender: z.enum(["male", "female"]).optional(),
});

/** The field errors of a student record (the first message per field), or none. */
export function check_student_input(input: unknown): Record<string, string> {
  const result = student_input_schema.safeParse(input);
  if (result.success) return {};
  const errors: Record<string, string> = {};
  for (const issue of result.error.issues) {
    const field = String(issue.path[0] ?? "");
    if (field && !(field in errors)) errors[field] = issue.message;
  }
  return errors;
}
