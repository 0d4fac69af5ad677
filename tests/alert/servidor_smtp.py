"""A small SMTP server for the alert-mail tests, on a free port of 127.0.0.1.

Prints the port on its first line, then writes one JSON line per command it
sees to --log. Modes: "starttls" (STARTTLS offered and required, AUTH only
after it), "sin-tls" (no STARTTLS; AUTH offered in the clear), "implicito"
(TLS from the first byte) and "mudo" (accepts connections, never answers).
With --retener, DATA holds its reply until that file exists.
"""
import argparse
import asyncio
import base64
import email
import email.header
import json
import logging
import os
import ssl

from aiosmtpd.smtp import SMTP

ap = argparse.ArgumentParser()
ap.add_argument("--log", required=True)
ap.add_argument("--modo", default="starttls", choices=["starttls", "sin-tls", "implicito", "mudo"])
ap.add_argument("--cert")
ap.add_argument("--key")
ap.add_argument("--usuario", default="")
ap.add_argument("--clave", default="")
ap.add_argument("--retener", default="")
args = ap.parse_args()
logging.getLogger("mail.log").setLevel(logging.CRITICAL)

registro = open(args.log, "a", buffering=1, encoding="utf-8")


def anotar(**campos):
    registro.write(json.dumps(campos) + "\n")


def texto(v):
    return v.decode("utf-8", "replace") if isinstance(v, (bytes, bytearray)) else str(v)


class Manejador:
    async def handle_DATA(self, server, session, envelope):
        contenido = envelope.original_content or envelope.content
        if isinstance(contenido, str):
            contenido = contenido.encode("utf-8")
        mensaje = email.message_from_bytes(contenido)
        asunto = str(email.header.make_header(email.header.decode_header(mensaje["Subject"] or "")))
        anotar(ev="DATA", contenido=base64.b64encode(contenido).decode("ascii"),
               encabezados=list(mensaje.keys()), asunto=asunto,
               cuerpo=base64.b64encode(mensaje.get_payload(decode=True) or b"").decode("ascii"),
               tipo=mensaje.get("Content-Type", ""))
        if args.retener:
            anotar(ev="RETENIDO")
            while not os.path.exists(args.retener):
                await asyncio.sleep(0.05)
        return "250 OK"


def comprobar(mecanismo, usuario, clave):
    ok = texto(usuario) == args.usuario and texto(clave) == args.clave
    anotar(ev="AUTH-RESULTADO", ok=ok)
    return ok


class Servidor(SMTP):
    async def smtp_EHLO(self, arg):
        anotar(ev="EHLO")
        return await super().smtp_EHLO(arg)

    async def smtp_STARTTLS(self, arg):
        anotar(ev="STARTTLS")
        return await super().smtp_STARTTLS(arg)

    async def smtp_AUTH(self, arg):
        cifrado = self._tls_protocol is not None or args.modo == "implicito"
        anotar(ev="AUTH", tls=cifrado)
        return await super().smtp_AUTH(arg)

    async def smtp_MAIL(self, arg):
        anotar(ev="MAIL", arg=arg)
        return await super().smtp_MAIL(arg)

    async def smtp_RCPT(self, arg):
        anotar(ev="RCPT", arg=arg)
        return await super().smtp_RCPT(arg)


class Mudo(asyncio.Protocol):
    def connection_made(self, transport):
        anotar(ev="CONEXION")
        self.transport = transport

    def data_received(self, data):
        pass


async def principal():
    loop = asyncio.get_running_loop()
    contexto = None
    if args.cert:
        contexto = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        contexto.load_cert_chain(args.cert, args.key)

    if args.modo == "mudo":
        fabrica = Mudo
    else:
        opciones = dict(hostname="prueba.test", auth_callback=comprobar, loop=loop)
        if args.modo == "starttls":
            opciones.update(tls_context=contexto, require_starttls=True, auth_require_tls=True)
        else:
            opciones.update(auth_require_tls=False)

        def fabrica():
            return Servidor(Manejador(), **opciones)

    servidor = await loop.create_server(
        fabrica, "127.0.0.1", 0, ssl=contexto if args.modo == "implicito" else None)
    print(servidor.sockets[0].getsockname()[1], flush=True)
    await asyncio.Event().wait()


asyncio.run(principal())
