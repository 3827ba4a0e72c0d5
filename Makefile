# The two front-door commands, and the ones the issues add. Each installs
# what it needs first (scripts/install-deps).
WERROR := $(if $(CI),ON,OFF)

.PHONY: run test build clean

run:
	scripts/install-deps run
	cmake --preset release
	cmake --build --preset release
	./build/release/strelka

test:
	scripts/install-deps test
	cmake --preset dev -DSTRELKA_WERROR=$(WERROR)
	cmake --build --preset dev
	ctest --preset dev

clean:
	rm -rf build
