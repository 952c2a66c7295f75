// The sign-in form. The page never keeps or offers passwords: both fields refuse autocompletion.
import { useId, useState, type FormEvent } from "react";
import { useQueryClient } from "@tanstack/react-query";
import { LogIn } from "lucide-react";
import { Button, Field, TextInput } from "../../components";
import { use_backend } from "../../lib/backend";
import { error_text } from "../../lib/errors";
import { reset_for_next_user } from "../../lib/query";
import { GateFrame } from "./GateFrame";

export function LoginForm() {
  const backend = use_backend();
  const client = useQueryClient();
  const ids = useId();
  const [username, set_username] = useState("");
  const [password, set_password] = useState("");
  const [failure, set_failure] = useState<string | null>(null);
  const [busy, set_busy] = useState(false);
  const ready = username !== "" && password !== "";

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (!ready || busy) return;
    set_busy(true);
    try {
      await backend.login(username, password);
      await reset_for_next_user(client, backend);
    } catch (error) {
      set_failure(error_text(error, "تعذّر تسجيل الدخول."));
      set_busy(false);
    }
  };

  return (
    <GateFrame title="تسجيل الدخول" subtitle="اكتب اسم المستخدم وكلمة المرور الخاصة بك.">
      <form className="gate__form" onSubmit={submit} autoComplete="off" aria-label="تسجيل الدخول">
        <Field label="اسم المستخدم" htmlFor={`${ids}-user`}>
          <TextInput
            id={`${ids}-user`}
            ltr
            autoFocus
            autoComplete="off"
            autoCapitalize="off"
            spellCheck={false}
            value={username}
            onChange={(event) => {
              set_username(event.target.value);
              set_failure(null);
            }}
          />
        </Field>
        <Field label="كلمة المرور" htmlFor={`${ids}-password`} error={failure ?? undefined}>
          <TextInput
            id={`${ids}-password`}
            ltr
            type="password"
            autoComplete="off"
            aria-invalid={failure ? "true" : undefined}
            value={password}
            onChange={(event) => {
              set_password(event.target.value);
              set_failure(null);
            }}
          />
        </Field>
        <Button type="submit" variant="primary" size="lg" block busy={busy} disabled={!ready} icon={<LogIn aria-hidden="true" />}>
          دخول
        </Button>
      </form>
    </GateFrame>
  );
}
