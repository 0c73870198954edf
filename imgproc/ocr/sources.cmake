# OCR manager and engines: append their sources to imgproc_sources and their
# libraries to imgproc_private_link.
