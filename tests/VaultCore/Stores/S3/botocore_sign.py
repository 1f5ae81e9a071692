#!/usr/bin/python3
"""Signs requests with botocore's S3 signer, an implementation of AWS Signature Version 4 independent of ours.

Usage: botocore_sign.py REQUESTS.json
The file holds a list of requests, each an object with "method", "url", "headers" (object), "body" (Base64),
"timestamp" ("yyyyMMddTHHmmssZ"), "region", "accessKey" and "secretKey". Prints a JSON list with the
"Authorization" header botocore computes for each, in order.
"""

import base64
import json
import sys

from botocore.auth import S3SigV4Auth
from botocore.awsrequest import AWSRequest
from botocore.credentials import Credentials


class FixedTimeSigner(S3SigV4Auth):
    """botocore's S3 signer at a given moment instead of the clock's (the steps of SigV4Auth.add_auth)."""

    def __init__(self, credentials, region, timestamp):
        super().__init__(credentials, "s3", region)
        self.timestamp = timestamp

    def add_auth(self, request):
        request.context["timestamp"] = self.timestamp
        self._modify_request_before_signing(request)
        canonical_request = self.canonical_request(request)
        string_to_sign = self.string_to_sign(request, canonical_request)
        self._inject_signature_to_request(request, self.signature(string_to_sign, request))


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        requests = json.load(f)
    results = []
    for entry in requests:
        request = AWSRequest(method=entry["method"], url=entry["url"], headers=dict(entry["headers"]),
                             data=base64.b64decode(entry["body"]))
        signer = FixedTimeSigner(Credentials(entry["accessKey"], entry["secretKey"]), entry["region"],
                                 entry["timestamp"])
        signer.add_auth(request)
        results.append(request.headers["Authorization"])
    json.dump(results, sys.stdout)


if __name__ == "__main__":
    main()
