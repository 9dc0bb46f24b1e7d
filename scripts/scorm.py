#!/usr/bin/python3
"""Packs the browser site as a SCORM 1.2 package: the site's files and an
imsmanifest.xml with one SCO for each built-in challenge (the page on
challenge=ID) and one for question mode (mode=questions), each item
launching the page on its lesson. scripts/package.sh --scorm calls it.

Usage: scorm.py SITE CHALLENGES_DIR OUTPUT.zip
Entries are dated SOURCE_DATE_EPOCH when it is set (else 1980-01-01), in
name order, so that the same site gives the same bytes.
"""
import glob
import json
import os
import sys
import time
import urllib.parse
import xml.etree.ElementTree as ET
import zipfile

CP = 'http://www.imsproject.org/xsd/imscp_rootv1p1p2'
ADLCP = 'http://www.adlnet.org/xsd/adlcp_rootv1p2'
MANIFEST = 'imsmanifest.xml'
# Each launch starts the run at once: the lesson is there when the LMS opens it.
LESSONS = [('questions', 'Predict the run: the questions of its worksheet', 'mode=questions')]


def lessons(challenges_dir):
    """(identifier, title, query) of each lesson: the challenges in their files' order, then question mode."""
    found = []
    for path in sorted(glob.glob(os.path.join(challenges_dir, '*.json'))):
        with open(path, encoding='utf-8') as f:
            c = json.load(f)
        found.append(('challenge-' + c['id'], '%s (%s)' % (c['goal']['en'].rstrip('.'), c['id']),
                      'challenge=' + urllib.parse.quote(c['id'], safe='')))
    if not found:
        raise SystemExit('scorm.py: no challenge files in ' + challenges_dir)
    return found + LESSONS


def site_files(site):
    """Every file of the site, as paths relative to it with '/'."""
    names = []
    for folder, _, files in os.walk(site):
        for n in files:
            names.append(os.path.relpath(os.path.join(folder, n), site).replace(os.sep, '/'))
    return sorted(names)


def manifest(files, found):
    ET.register_namespace('', CP)
    ET.register_namespace('adlcp', ADLCP)
    m = ET.Element('{%s}manifest' % CP, identifier='zolt', version='1.2')
    meta = ET.SubElement(m, '{%s}metadata' % CP)
    ET.SubElement(meta, '{%s}schema' % CP).text = 'ADL SCORM'
    ET.SubElement(meta, '{%s}schemaversion' % CP).text = '1.2'
    orgs = ET.SubElement(m, '{%s}organizations' % CP, default='zolt-lessons')
    org = ET.SubElement(orgs, '{%s}organization' % CP, identifier='zolt-lessons')
    ET.SubElement(org, '{%s}title' % CP).text = 'zolt: cooperating concurrent activities'
    resources = ET.SubElement(m, '{%s}resources' % CP)
    for ident, title, query in found:
        item = ET.SubElement(org, '{%s}item' % CP, identifier='item-' + ident, identifierref=ident, isvisible='true')
        ET.SubElement(item, '{%s}title' % CP).text = title
        sco = ET.SubElement(resources, '{%s}resource' % CP,
                            {'identifier': ident, 'type': 'webcontent', '{%s}scormtype' % ADLCP: 'sco',
                             'href': 'index.html?' + query + '&autostart=1'})
        ET.SubElement(sco, '{%s}file' % CP, href='index.html')
        ET.SubElement(sco, '{%s}dependency' % CP, identifierref='site')
    # The page's every file, which each SCO needs: one asset they share.
    site = ET.SubElement(resources, '{%s}resource' % CP,
                         {'identifier': 'site', 'type': 'webcontent', '{%s}scormtype' % ADLCP: 'asset'})
    for name in files:
        ET.SubElement(site, '{%s}file' % CP, href=name)
    ET.indent(m)
    return ET.tostring(m, encoding='UTF-8', xml_declaration=True) + b'\n'


def main(argv):
    if len(argv) != 4:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    site, challenges_dir, out = argv[1:]
    if not os.path.isfile(os.path.join(site, 'index.html')):
        print('scorm.py: no site in %s (scripts/web.sh --build makes one)' % site, file=sys.stderr)
        return 2
    files = site_files(site)
    if MANIFEST in files:
        print('scorm.py: %s already has a file %s' % (site, MANIFEST), file=sys.stderr)
        return 2
    epoch = int(os.environ.get('SOURCE_DATE_EPOCH', '315532800'))
    date = time.gmtime(max(epoch, 315532800))[:6]
    entries = [(MANIFEST, manifest(files, lessons(challenges_dir)))]
    for name in files:
        with open(os.path.join(site, name), 'rb') as f:
            entries.append((name, f.read()))
    # Written beside its place and renamed when whole.
    temp = out + '.part'
    try:
        with zipfile.ZipFile(temp, 'w') as z:
            for name, data in sorted(entries):
                info = zipfile.ZipInfo(name, date)
                info.external_attr = 0o644 << 16
                z.writestr(info, data, zipfile.ZIP_DEFLATED, 9)
        os.replace(temp, out)
    except BaseException:
        if os.path.exists(temp):
            os.unlink(temp)
        raise
    print(out)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
