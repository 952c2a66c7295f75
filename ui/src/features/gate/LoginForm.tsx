// The sign-in form. The page never keeps or offers passwords: both fields refuse autocompletion.
import { useId, useState, type FormEvent } from "react";
import { LogIn } from "lucide-react";
import { Button, Field, TextInput } from "../../components";
import { useWrite } from "../../lib/write";
import { GateFrame } from "./GateFrame";

export function LoginForm() {
  const ids = useId();
  const [username, set_username] = useState("");
  const [password, set_password] = useState("");
  // Every refusal stands under the password field; a success lets the gate through (the sign-in
  // forgets whatever was read before it).
  const sign_in = useWrite({
    write: "auth_login",
    send: (backend, credentials: { username: string; password: string }) =>
      backend.login(credentials.username, credentials.password),
    line: true,
    fallback: "تعذّر تسجيل الدخول.",
  });
  const failure = sign_in.line_error;
  const busy = sign_in.pending;
  const ready = username !== "" && password !== "";

  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (!ready || busy) return;
    sign_in.submit({ username, password });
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
              sign_in.clear();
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
              sign_in.clear();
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
