#!/usr/bin/python3
"""A small S3 server for the S3 store's tests.

Speaks the part of the S3 REST protocol the store uses, path-style: GET, PUT and DELETE of objects and
ListObjectsV2 of a bucket. Objects are kept on disk below --root. Every request must carry a valid AWS Signature
Version 4 in its Authorization header, checked here from the raw request as S3 checks it (with nothing of the
client's code); the body must match its signed SHA-256. PUT honours "If-Match" and "If-None-Match: *" as S3 does:
412 PreconditionFailed when the condition fails, 404 NoSuchKey for If-Match on a missing key, and 409
ConditionalRequestConflict when another conditional write of the same key is in progress. DELETE honours "If-Match"
likewise. ETags are quoted MD5 digests. Listings are paged at --page-size keys. Errors are S3's XML error documents.

Usage: s3_test_server.py --root DIR --access-key ID [--bucket NAME]... [--region R] [--page-size N]
                         [--write-delay SECONDS]
The secret key is read from the environment variable S3_TEST_SECRET_KEY. The server listens on 127.0.0.1 on a
free port, prints the port on a line of its own and serves until its standard input closes or it is terminated.
"""

import argparse
import base64
import calendar
import hashlib
import hmac
import http.server
import json
import os
import re
import sys
import threading
import time
import urllib.parse
import uuid
from xml.sax.saxutils import escape

UNRESERVED = set(b"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~")
EMPTY_SHA256 = hashlib.sha256(b"").hexdigest()
MAX_SKEW_SECONDS = 15 * 60


class S3Error(Exception):
    def __init__(self, status, code, message, **details):
        super().__init__(message)
        self.status, self.code, self.message, self.details = status, code, message, details


def uri_encode(data, keep_slash):
    return "".join(chr(b) if b in UNRESERVED or (keep_slash and b == 0x2F) else "%%%02X" % b for b in data)


def xml_text(text):
    return escape(text, {'"': "&quot;"})


class Bucket:
    """The objects of one bucket: data files named by the key's digest, each with a JSON side file (key, ETag)."""

    def __init__(self, folder):
        self.folder = folder
        os.makedirs(folder, exist_ok=True)
        self.etags = {}
        for name in os.listdir(folder):
            if name.endswith(".json"):
                with open(os.path.join(folder, name), encoding="utf-8") as f:
                    meta = json.load(f)
                self.etags[meta["key"]] = meta["etag"]

    def _file(self, key):
        return os.path.join(self.folder, hashlib.sha256(key.encode("utf-8")).hexdigest())

    def read(self, key):
        with open(self._file(key) + ".data", "rb") as f:
            return f.read()

    def write(self, key, data):
        etag = '"%s"' % hashlib.md5(data).hexdigest()
        base = self._file(key)
        for suffix, content in ((".data", data), (".json", json.dumps({"key": key, "etag": etag}).encode())):
            temporary = base + suffix + ".tmp"
            with open(temporary, "wb") as f:
                f.write(content)
            os.replace(temporary, base + suffix)
        self.etags[key] = etag
        return etag

    def delete(self, key):
        base = self._file(key)
        for suffix in (".json", ".data"):
            try:
                os.remove(base + suffix)
            except FileNotFoundError:
                pass
        self.etags.pop(key, None)


class S3Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, options, secret_key):
        super().__init__(("127.0.0.1", 0), Handler)
        self.options = options
        self.secret_key = secret_key
        self.lock = threading.Condition()
        self.writing = set()  # (bucket, key) of writes in progress
        self.buckets = {}
        for name in options.bucket:
            self.buckets[name] = Bucket(os.path.join(options.root, name))


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "S3TestServer"

    def log_message(self, *args):
        pass

    def do_GET(self):
        self.handle_request()

    def do_PUT(self):
        self.handle_request()

    def do_DELETE(self):
        self.handle_request()

    def do_HEAD(self):
        self.handle_request()

    def do_POST(self):
        self.handle_request()

    # Dispatch

    def handle_request(self):
        self.request_id = uuid.uuid4().hex[:16].upper()
        raw_path, _, raw_query = self.path.partition("?")
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length > 0 else b""
        try:
            self.authenticate(raw_path, raw_query, body)
            path = urllib.parse.unquote_to_bytes(raw_path).decode("utf-8")
            bucket_name, _, key = path.lstrip("/").partition("/")
            query = dict(urllib.parse.parse_qsl(raw_query, keep_blank_values=True))
            if not bucket_name:
                raise S3Error(501, "NotImplemented", "Listing buckets is not implemented.")
            with self.server.lock:
                bucket = self.server.buckets.get(bucket_name)
            if bucket is None:
                raise S3Error(404, "NoSuchBucket", "The specified bucket does not exist.", BucketName=bucket_name)
            if not key:
                if self.command != "GET":
                    raise S3Error(501, "NotImplemented", "Only listing is implemented for buckets.")
                self.list_objects(bucket_name, bucket, query)
            elif self.command == "GET":
                self.get_object(bucket, key)
            elif self.command == "PUT":
                self.put_object(bucket_name, bucket, key, body)
            elif self.command == "DELETE":
                self.delete_object(bucket_name, bucket, key)
            else:
                raise S3Error(405, "MethodNotAllowed", "The specified method is not allowed against this resource.")
        except S3Error as error:
            self.send_error_document(error)
        except UnicodeDecodeError:
            self.send_error_document(S3Error(400, "InvalidURI", "Couldn't parse the specified URI."))

    # Signature Version 4, as the server side computes it

    def authenticate(self, raw_path, raw_query, body):
        authorization = self.headers.get("Authorization")
        if not authorization:
            raise S3Error(403, "AccessDenied", "Access Denied")
        match = re.fullmatch(
            r"AWS4-HMAC-SHA256 Credential=([^/]+)/(\d{8})/([^/]*)/([^/]*)/aws4_request,\s*"
            r"SignedHeaders=([a-z0-9;-]+),\s*Signature=([0-9a-f]{64})", authorization)
        if not match:
            raise S3Error(400, "AuthorizationHeaderMalformed", "The authorization header is malformed.")
        access_key, day, region, service, signed_headers, signature = match.groups()
        if access_key != self.server.options.access_key:
            raise S3Error(403, "InvalidAccessKeyId",
                          "The AWS Access Key Id you provided does not exist in our records.")
        if region != self.server.options.region or service != "s3":
            raise S3Error(400, "AuthorizationHeaderMalformed", "The authorization header is malformed; "
                          "the region or service is wrong.")
        names = signed_headers.split(";")
        if names != sorted(names) or not {"host", "x-amz-date", "x-amz-content-sha256"} <= set(names):
            raise S3Error(400, "AuthorizationHeaderMalformed", "The signed headers are incomplete or unsorted.")

        amz_date = self.headers.get("x-amz-date", "")
        try:
            moment = calendar.timegm(time.strptime(amz_date, "%Y%m%dT%H%M%SZ"))
        except ValueError:
            raise S3Error(403, "AccessDenied", "AWS authentication requires a valid Date or x-amz-date header")
        if amz_date[:8] != day:
            raise S3Error(403, "SignatureDoesNotMatch", "The credential scope does not match the request date.")
        if abs(time.time() - moment) > MAX_SKEW_SECONDS:
            raise S3Error(403, "RequestTimeTooSkewed",
                          "The difference between the request time and the current time is too large.")

        payload_hash = self.headers.get("x-amz-content-sha256", "")
        if payload_hash != "UNSIGNED-PAYLOAD" and payload_hash != hashlib.sha256(body).hexdigest():
            raise S3Error(400, "XAmzContentSHA256Mismatch",
                          "The provided 'x-amz-content-sha256' header does not match what was computed.")

        canonical_uri = uri_encode(urllib.parse.unquote_to_bytes(raw_path), keep_slash=True) or "/"
        pairs = []
        for piece in raw_query.split("&"):
            if piece:
                name, _, value = piece.partition("=")
                pairs.append((uri_encode(urllib.parse.unquote_to_bytes(name), False),
                              uri_encode(urllib.parse.unquote_to_bytes(value), False)))
        canonical_query = "&".join("%s=%s" % pair for pair in sorted(pairs))
        canonical_headers = ""
        for name in names:
            values = self.headers.get_all(name)
            if values is None:
                raise S3Error(403, "SignatureDoesNotMatch", "A signed header is missing: " + name)
            canonical_headers += "%s:%s\n" % (name, ",".join(re.sub(" +", " ", v.strip()) for v in values))
        canonical_request = "\n".join([self.command, canonical_uri, canonical_query, canonical_headers,
                                       signed_headers, payload_hash])
        scope = "%s/%s/s3/aws4_request" % (day, region)
        string_to_sign = "\n".join(["AWS4-HMAC-SHA256", amz_date, scope,
                                    hashlib.sha256(canonical_request.encode("utf-8")).hexdigest()])
        key = ("AWS4" + self.server.secret_key).encode("utf-8")
        for part in (day, region, "s3", "aws4_request"):
            key = hmac.new(key, part.encode("utf-8"), hashlib.sha256).digest()
        expected = hmac.new(key, string_to_sign.encode("utf-8"), hashlib.sha256).hexdigest()
        if not hmac.compare_digest(expected, signature):
            raise S3Error(403, "SignatureDoesNotMatch", "The request signature we calculated does not match the "
                          "signature you provided. Check your key and signing method.")

    # Objects

    def get_object(self, bucket, key):
        with self.server.lock:
            etag = bucket.etags.get(key)
            data = bucket.read(key) if etag else None
        if etag is None:
            raise S3Error(404, "NoSuchKey", "The specified key does not exist.", Key=key)
        self.send_answer(200, data, [("ETag", etag), ("Content-Type", "application/octet-stream")])

    def begin_write(self, bucket_name, key, conditional):
        """Marks the key as being written; a conditional write that meets another one in progress is refused."""
        with self.server.lock:
            while (bucket_name, key) in self.server.writing:
                if conditional:
                    raise S3Error(409, "ConditionalRequestConflict",
                                  "A conflicting operation occurred. If using PutObject you can retry the request.",
                                  Key=key)
                self.server.lock.wait()
            self.server.writing.add((bucket_name, key))

    def end_write(self, bucket_name, key):
        with self.server.lock:
            self.server.writing.discard((bucket_name, key))
            self.server.lock.notify_all()

    def check_conditions(self, bucket, key):
        if_match = self.headers.get("If-Match")
        if_none_match = self.headers.get("If-None-Match")
        with self.server.lock:
            current = bucket.etags.get(key)
        if if_match is not None:
            if current is None:
                raise S3Error(404, "NoSuchKey", "The specified key does not exist.", Key=key)
            if if_match.strip() not in ("*", current):
                raise S3Error(412, "PreconditionFailed", "At least one of the pre-conditions you specified did "
                              "not hold", Condition="If-Match")
        if if_none_match is not None:
            if if_none_match.strip() != "*":
                raise S3Error(501, "NotImplemented", "If-None-Match is only implemented with the value *.")
            if current is not None:
                raise S3Error(412, "PreconditionFailed", "At least one of the pre-conditions you specified did "
                              "not hold", Condition="If-None-Match")

    def put_object(self, bucket_name, bucket, key, body):
        conditional = "If-Match" in self.headers or "If-None-Match" in self.headers
        self.begin_write(bucket_name, key, conditional)
        try:
            self.check_conditions(bucket, key)
            time.sleep(self.server.options.write_delay)
            with self.server.lock:
                etag = bucket.write(key, body)
        finally:
            self.end_write(bucket_name, key)
        self.send_answer(200, b"", [("ETag", etag)])

    def delete_object(self, bucket_name, bucket, key):
        conditional = "If-Match" in self.headers
        self.begin_write(bucket_name, key, conditional)
        try:
            self.check_conditions(bucket, key)
            with self.server.lock:
                bucket.delete(key)
        finally:
            self.end_write(bucket_name, key)
        self.send_answer(204, b"")

    # Listing

    def list_objects(self, bucket_name, bucket, query):
        if query.get("list-type") != "2":
            raise S3Error(501, "NotImplemented", "Only ListObjectsV2 is implemented.")
        prefix = query.get("prefix", "")
        try:
            max_keys = min(int(query.get("max-keys", "1000")), self.server.options.page_size)
        except ValueError:
            raise S3Error(400, "InvalidArgument", "max-keys is not an integer.")
        if max_keys < 0:
            raise S3Error(400, "InvalidArgument", "max-keys must not be negative.")
        token = query.get("continuation-token")
        after = query.get("start-after", "")
        if token is not None:
            try:
                after = base64.urlsafe_b64decode(token.encode("ascii")).decode("utf-8")
            except (ValueError, UnicodeError):
                raise S3Error(400, "InvalidArgument", "The continuation token provided is incorrect.")
        with self.server.lock:
            entries = sorted((k.encode("utf-8"), k, e) for k, e in bucket.etags.items() if k.startswith(prefix))
        entries = [(k, e) for raw, k, e in entries if raw > after.encode("utf-8")]
        page, rest = entries[:max_keys], entries[max_keys:]
        parts = ['<?xml version="1.0" encoding="UTF-8"?>\n'
                 '<ListBucketResult xmlns="http://s3.amazonaws.com/doc/2006-03-01/">',
                 "<Name>%s</Name><Prefix>%s</Prefix>" % (xml_text(bucket_name), xml_text(prefix)),
                 "<KeyCount>%d</KeyCount><MaxKeys>%d</MaxKeys>" % (len(page), max_keys),
                 "<IsTruncated>%s</IsTruncated>" % ("true" if rest else "false")]
        if token is not None:
            parts.append("<ContinuationToken>%s</ContinuationToken>" % xml_text(token))
        for key, etag in page:
            parts.append("<Contents><Key>%s</Key><LastModified>2026-01-01T00:00:00.000Z</LastModified>"
                         "<ETag>%s</ETag><Size>0</Size><StorageClass>STANDARD</StorageClass></Contents>"
                         % (xml_text(key), xml_text(etag)))
        if rest and page:
            next_token = base64.urlsafe_b64encode(page[-1][0].encode("utf-8")).decode("ascii")
            parts.append("<NextContinuationToken>%s</NextContinuationToken>" % next_token)
        parts.append("</ListBucketResult>")
        self.send_answer(200, "".join(parts).encode("utf-8"), [("Content-Type", "application/xml")])

    # Answers

    def send_error_document(self, error):
        details = "".join("<%s>%s</%s>" % (name, xml_text(value), name) for name, value in error.details.items())
        document = ('<?xml version="1.0" encoding="UTF-8"?>\n<Error><Code>%s</Code><Message>%s</Message>%s'
                    "<RequestId>%s</RequestId></Error>" % (error.code, xml_text(error.message), details,
                                                           self.request_id))
        self.send_answer(error.status, document.encode("utf-8"), [("Content-Type", "application/xml")])

    def send_answer(self, status, body, headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("x-amz-request-id", self.request_id)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--access-key", required=True)
    parser.add_argument("--bucket", action="append", default=[])
    parser.add_argument("--region", default="us-east-1")
    parser.add_argument("--page-size", type=int, default=1000)
    parser.add_argument("--write-delay", type=float, default=0)
    options = parser.parse_args()
    secret_key = os.environ.get("S3_TEST_SECRET_KEY")
    if not secret_key:
        sys.exit("s3_test_server: S3_TEST_SECRET_KEY is not set")

    server = S3Server(options, secret_key)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print(server.server_address[1], flush=True)
    # Serve until the test that started us closes our standard input (or goes away).
    sys.stdin.buffer.read()
    os._exit(0)


if __name__ == "__main__":
    main()
