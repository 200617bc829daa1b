#!/usr/bin/env python3
"""Decrypts a backup file with Python's `cryptography`, independently of the program: argv[1] is
the file, the passphrase comes on standard input; the plaintext goes to standard output."""
import json
import sys

from cryptography.hazmat.primitives import hashes
from cryptography.hazmat.primitives.ciphers.aead import AESGCM
from cryptography.hazmat.primitives.kdf.pbkdf2 import PBKDF2HMAC

with open(sys.argv[1], encoding="utf-8") as f:
    fichier = json.load(f)
phrase = sys.stdin.buffer.read()
kdf = PBKDF2HMAC(algorithm=hashes.SHA256(), length=32, salt=bytes(fichier["sel"]),
                 iterations=fichier.get("iterations") or 600000)
cle = kdf.derive(phrase)
sys.stdout.buffer.write(AESGCM(cle).decrypt(bytes(fichier["iv"]), bytes(fichier["donnees"]), None))
